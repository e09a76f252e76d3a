/*
 * Looks up texts by key in a table that is read once per host, from the archive or else from the
 * game folder. The parser splits the bytes into fields and hands each finished row to
 * add_translation_row, which stores it. A missing table or key yields an empty text, not an error.
 */
#include "lua/translations.h"

#include <fstream>
#include <iterator>

#include "data/wak.h"
#include "lua/lua_host.h"

namespace kr {

namespace {

constexpr const char* kTablePath = "data/translations/common.csv";

const std::string& empty_text() {
    static const std::string empty;
    return empty;
}

}  // namespace

void add_translation_row(std::string& field, std::vector<std::string>& row, Translations& table) {
    row.push_back(std::move(field));
    field.clear();
    // Rows without a key or a text are skipped, blank lines among them. When a key repeats, the
    // later row wins.
    if (row.size() >= 2 && !row[0].empty() && !row[1].empty()) {
        std::string text;
        const std::string& src = row[1];
        for (size_t i = 0; i < src.size(); ++i) {
            // A backslash followed by n, two characters in the table, becomes one line break.
            if (src[i] == '\\' && i + 1 < src.size() && src[i + 1] == 'n') {
                text += '\n';
                ++i;
            } else {
                text += src[i];
            }
        }
        table.texts[row[0]] = std::move(text);
    }
    row.clear();
}

void parse_translation_table(const std::string& bytes, Translations& table) {
    std::string field;
    std::vector<std::string> row;
    bool in_quotes = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (in_quotes) {
            if (c == '"') {
                // Inside quotes a doubled quote is one literal quote, while commas and line breaks
                // belong to the field.
                if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    in_quotes = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            in_quotes = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            if (!field.empty() && field.back() == '\r') field.pop_back();
            add_translation_row(field, row, table);
        } else {
            field += c;
        }
    }
    // Stores a last row that has no line break after it.
    if (!field.empty() || !row.empty()) add_translation_row(field, row, table);
}

const std::string& LuaHost::translate(const std::string& key) {
    if (!translations.loaded) {
        // Set before reading, so a missing table is not searched for again at each lookup.
        translations.loaded = true;
        std::vector<uint8_t> bytes;
        std::string text;
        if (wak && wak->read(kTablePath, bytes)) {
            text.assign(bytes.begin(), bytes.end());
        } else if (!game_folder.empty()) {
            std::ifstream in(game_folder + "/" + kTablePath, std::ios::binary);
            if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (!text.empty()) parse_translation_table(text, translations);
    }
    const std::string lookup = !key.empty() && key[0] == '$' ? key.substr(1) : key;
    auto it = translations.texts.find(lookup);
    return it == translations.texts.end() ? empty_text() : it->second;
}

}  // namespace kr

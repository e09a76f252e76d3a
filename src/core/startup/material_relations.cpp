/*
 * Reads a comma-separated table into a map keyed by row name, then column name. The loader takes
 * the text from the archive or, failing that, from a loose file, and the parser splits it into
 * lines and fields.
 */
#include "core/startup/material_relations.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "data/wak.h"

namespace kr {

namespace {

constexpr const char kRelationsPath[] = "data/audio/material_relations.csv";

// Fields split at ',', empty ones kept; one trailing '\r' dropped first.
std::vector<std::string_view> split_fields(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view> fields;
    // Ends at the field with no comma after it, so even an empty line gives one empty field and
    // row[0] exists. "a,,b" gives three fields.
    for (size_t start = 0;;) {
        const size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

}  // namespace

MaterialRelations parse_material_relations(std::string_view text) {
    MaterialRelations table;
    std::vector<std::string_view> header;
    bool first = true;
    // The <= lets a final line without a newline, or an empty text, through once more; start then
    // becomes size + 1 and ends the loop.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::vector<std::string_view> row = split_fields(text.substr(start, end - start));
        start = end + 1;
        if (first) {
            header = row;
            first = false;
            continue;
        }
        // Skips blank lines, including the one after a closing newline.
        if (row[0].empty()) continue;
        // Fields beyond the header's width are dropped, and a short row leaves its last columns
        // unset. A repeated row name overwrites the earlier values.
        for (size_t c = 1; c < row.size() && c < header.size(); ++c)
            table[std::string(row[0])][std::string(header[c])] = row[c];
    }
    return table;
}

MaterialRelations load_material_relations(const Wak& wak, const std::string& wak_path) {
    std::vector<uint8_t> bytes;
    if (!wak.read(kRelationsPath, bytes)) {
        // The fallback path starts at the folder that holds the archive. When this file cannot be
        // opened either, the result is an empty table.
        std::ifstream in(std::filesystem::path(wak_path).parent_path() / kRelationsPath, std::ios::binary);
        if (!in) return {};
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return parse_material_relations(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace kr

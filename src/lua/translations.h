#pragma once
// A host's translation table and the reader of the game's comma-separated
// table file into it.
#include <map>
#include <string>
#include <vector>

namespace kr {

// Texts by key, read from the game's table at a host's first lookup.
struct Translations {
    std::map<std::string, std::string> texts;
    bool loaded = false;
};

// Ends the current row: stores field 2 as the text of key field 1.
void add_translation_row(std::string& field, std::vector<std::string>& row, Translations& table);
// Parses the comma-separated translation table into the table's texts.
void parse_translation_table(const std::string& bytes, Translations& table);

}  // namespace kr

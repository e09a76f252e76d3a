#pragma once
// The translation table's row handler, exposed for the table reader.
#include <string>
#include <vector>

namespace kr {

class LuaHost;

// Ends the current row: stores field 2 as the text of key field 1.
void add_translation_row(std::string& field, std::vector<std::string>& row, LuaHost& host);
// Parses the comma-separated translation table into the host's map.
void parse_translation_table(const std::string& bytes, LuaHost& host);

}  // namespace kr

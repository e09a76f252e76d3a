#pragma once
// Comma-separated lists in component fields: a damage model's materials and
// the damage each of them does, the materials an effect converts or eats.
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// Splits at commas, drops every character `dropped` accepts wherever it stands, then drops empty items.
std::vector<std::string> split_list_dropping(std::string_view text, bool (*dropped)(char c));

// Splits at commas, drops every white-space character wherever it stands and drops empty items.
std::vector<std::string> split_list_trimmed(std::string_view text);

}  // namespace kr

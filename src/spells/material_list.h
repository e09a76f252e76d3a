#pragma once
// Material names and tags as component fields write them: comma lists of
// names and tags in brackets.
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// Splits at commas; blanks and tabs are dropped wherever they stand (also inside a name), empty items too.
std::vector<std::string> split_material_list(std::string_view text);

// The text with every '[' and ']' removed.
std::string tag_without_brackets(std::string_view text);

}  // namespace kr

/*
 * Turns the text of material fields into plain names and tags, one character at a time, without
 * checking them against a material table.
 */
#include "spells/material_list.h"

namespace kr {

std::vector<std::string> split_material_list(std::string_view text) {
    std::vector<std::string> names;
    std::string name;
    for (const char c : text) {
        if (c == ',') {
            if (!name.empty()) names.push_back(std::move(name));
            // A moved-from string has unspecified content, so it is cleared before the next item
            // is gathered.
            name.clear();
        } else if (c != ' ' && c != '\t') {
            name.push_back(c);
        }
    }
    if (!name.empty()) names.push_back(std::move(name));
    return names;
}

std::string tag_without_brackets(std::string_view text) {
    std::string tag;
    tag.reserve(text.size());
    for (const char c : text)
        if (c != '[' && c != ']') tag.push_back(c);
    return tag;
}

}  // namespace kr

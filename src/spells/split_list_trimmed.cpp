/*
 * Splits comma-separated text in one pass, filtering characters as it goes. Because the filter
 * works inside items too, " a b , ,c" trimmed of white space gives "ab" and "c".
 */
#include "spells/split_list_trimmed.h"

#include <cctype>

namespace kr {

std::vector<std::string> split_list_dropping(std::string_view text, bool (*dropped)(char c)) {
    std::vector<std::string> items;
    std::string item;
    for (const char c : text) {
        if (c == ',') {
            if (!item.empty()) items.push_back(std::move(item));
            // A moved-from string has unspecified content, so it is cleared before the next item.
            item.clear();
        } else if (!dropped(c)) {
            item.push_back(c);
        }
    }
    if (!item.empty()) items.push_back(std::move(item));
    return items;
}

std::vector<std::string> split_list_trimmed(std::string_view text) {
    // The cast is needed because isspace is undefined for negative char values.
    return split_list_dropping(text, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace kr

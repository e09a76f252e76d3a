/*
 * Builds a quoted literal byte by byte, so that arbitrary text can be placed into composed Lua
 * source.
 */
#include "lua/lua_literal.h"

#include <cstdio>

namespace kr {

std::string lua_string_literal(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 32 || c >= 127) {
            char buf[8];
            // Three digits keep a following digit apart: byte 10 and then '5' give \0105, read
            // back as two characters.
            std::snprintf(buf, sizeof buf, "\\%03u", unsigned(c));
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

}  // namespace kr

#pragma once
// Reading what a script left in the globals of a real Lua host.
#include <string>

#include "lua/lua_host.h"

namespace kr::test {

// The global's text (a string, or a number as Lua writes it); empty for any other value.
inline std::string lua_global_text(LuaHost& host, const char* name) {
    lua_getglobal(host.L, name);
    const char* text = lua_tostring(host.L, -1);
    std::string out = text ? text : "";
    lua_pop(host.L, 1);
    return out;
}

}  // namespace kr::test

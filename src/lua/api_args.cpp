/*
 * Reads script arguments with a default for what is missing or of the wrong type, and pushes
 * results back, so a bad argument raises no error here. The number and string readers follow Lua's
 * own conversions: the text "5" passes as a number and the number 5 as a string.
 */
#include "lua/api_args.h"

#include <cstdlib>

#include <lua.hpp>

#include "lua/seed_state.h"

namespace kr {

int lua_int_arg_or(lua_State* L, int index, int def) {
    return lua_isnumber(L, index) ? trunc_to_i32(lua_tonumber(L, index)) : def;
}

double lua_number_arg_or(lua_State* L, int index, double def) {
    return lua_isnumber(L, index) ? lua_tonumber(L, index) : def;
}

std::string lua_string_arg_or(lua_State* L, int index, const std::string& def) {
    if (!lua_isstring(L, index)) return def;
    size_t len = 0;
    const char* s = lua_tolstring(L, index, &len);
    return std::string(s, len);
}

bool lua_bool_arg_or(lua_State* L, int index, bool def) {
    return lua_isnoneornil(L, index) ? def : lua_toboolean(L, index) != 0;
}

int lua_push_false(LuaHost*, lua_State* L) {
    lua_pushboolean(L, 0);
    return 1;
}

int lua_push_zero_pair(LuaHost*, lua_State* L) {
    lua_pushnumber(L, 0);
    lua_pushnumber(L, 0);
    return 2;
}

void push_int_list(lua_State* L, const std::vector<int>& list) {
    lua_createtable(L, int(list.size()), 0);
    for (size_t i = 0; i < list.size(); ++i) {
        // Lua lists start at 1. lua_rawseti pops the value, so the table is back on top for the
        // next round.
        lua_pushnumber(L, list[i]);
        lua_rawseti(L, -2, int(i + 1));
    }
}

// An int is parsed as a whole number, so "2.7" gives 2, while a type other than string or int
// keeps the fraction. Text that is no number gives 0.
void push_value_typed(lua_State* L, const std::string& text, const std::string& type) {
    if (type == "string")
        lua_pushstring(L, text.c_str());
    else if (type == "int")
        lua_pushnumber(L, double(std::atoll(text.c_str())));
    else
        lua_pushnumber(L, std::atof(text.c_str()));
}

std::string table_field_text(lua_State* L, int table, const char* name) {
    lua_getfield(L, table, name);
    std::string out;
    if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
        size_t len = 0;
        // Converting a number changes the stack slot into a string, but that slot is a copy, so
        // the table keeps its number.
        const char* s = lua_tolstring(L, -1, &len);
        out.assign(s, len);
    }
    lua_pop(L, 1);
    return out;
}

std::vector<std::string> split_string(const std::string& text, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    // Empty pieces are dropped: "1,,2," gives "1" and "2", and an empty text gives no pieces.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace kr

/*
 * Carries values between the Lua stack and LVal, and writes them into component fields. Strings
 * end at their first zero byte in both directions, and Lua types other than boolean, number and
 * string become nil. A field write goes to the entity world when the host has one, otherwise to a
 * recorded spawn as text.
 */
#include "lua/lval.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <lua.hpp>

#include "lua/entity_world.h"
#include "lua/lua_host.h"

namespace kr {

LVal LVal::number(double v) {
    LVal out;
    out.type = 2;
    out.num_value = v;
    return out;
}

LVal LVal::string(std::string&& s) {
    LVal out;
    out.type = 3;
    out.str_value = std::move(s);
    return out;
}

namespace {

std::string cut_at_zero(const char* s, size_t len) { return std::string(s, strnlen(s, len)); }

}  // namespace

LVal at_field_precision(const LVal& value) {
    const double x = value.num_value;
    // Whole numbers bypass the float, which cannot hold them all: 16777217 would become 16777216.
    if (value.type != 2 || !std::isfinite(x) || std::floor(x) == x) return value;
    const float narrowed = float(x);
    // A tiny fraction such as 1e-60 would narrow to 0, so it keeps its double.
    if (!std::isfinite(narrowed) || narrowed == 0.0f) return value;
    return LVal::number(double(narrowed));
}

LVal lua_to_lval(lua_State* L, int index) {
    LVal out;
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
        out.type = 1;
        out.bool_value = lua_toboolean(L, index) != 0;
        return out;
    case LUA_TNUMBER: return LVal::number(lua_tonumber(L, index));
    case LUA_TSTRING: {
        size_t len = 0;
        const char* s = lua_tolstring(L, index, &len);
        return LVal::string(cut_at_zero(s, len));
    }
    default: return out;
    }
}

std::string lua_to_std_string(lua_State* L, int index) {
    // lua_isstring accepts numbers too, and lua_tolstring then converts the stack slot itself into
    // a string, so a key must not be read this way during lua_next.
    if (!lua_isstring(L, index)) return {};
    size_t len = 0;
    const char* s = lua_tolstring(L, index, &len);
    return cut_at_zero(s, len);
}

void push_lval(lua_State* L, const LVal& v) {
    switch (v.type) {
    case 1: lua_pushboolean(L, v.bool_value ? 1 : 0); break;
    case 2: lua_pushnumber(L, v.num_value); break;
    case 3: lua_pushstring(L, v.str_value.c_str()); break;
    default: lua_pushnil(L); break;
    }
}

void set_component_field_from_lval(LuaHost& host, int component, const std::string& field, const LVal& value) {
    if (host.world) {
        host.world->set_component_value(component, field, at_field_precision(value));
        return;
    }
    std::string text;
    switch (value.type) {
    case 1: text = value.bool_value ? "1" : "0"; break;
    case 2: {
        char buf[64];
        // 17 significant digits are enough to read the same double back; 0.1 is written as
        // 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.17g", value.num_value);
        text = buf;
        break;
    }
    case 3: text = value.str_value; break;
    default: break;
    }
    host.set_spawn_component_value(component, field, text);
}

}  // namespace kr

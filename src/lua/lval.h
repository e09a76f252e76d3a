#pragma once
// A Lua value held by the engine: nil, boolean, number or string. Used for the
// arguments of script functions called by name and for typed component values.
#include <cstdint>
#include <string>

struct lua_State;

namespace kr {

class LuaHost;

struct LVal {
    int32_t type = 0;  // 0 nil, 1 boolean, 2 number, 3 string
    bool bool_value = false;
    double num_value = 0;
    std::string str_value;

    static LVal number(double v);
    static LVal string(std::string&& s);
};

LVal lua_to_lval(lua_State* L, int index);
// The text of a string or number slot, cut at its first zero byte; "" otherwise.
std::string lua_to_std_string(lua_State* L, int index);
void push_lval(lua_State* L, const LVal& v);

// Component fields keep a script's fractional numbers at float precision, so
// 0.1 is stored as the float nearest it ("0.100000001"). Whole numbers stay
// exact (ids, counts), and values a float cannot hold (out of its range,
// underflowing to 0, NaNs) keep their double.
LVal at_field_precision(const LVal& value);

// Writes a value into a component field: through the host's entity world when
// it has one (fractional numbers at float precision; a nil value changes
// nothing there); otherwise into a recorded spawn, as numbers with "%.17g",
// booleans as "1"/"0" and nil as "".
void set_component_field_from_lval(LuaHost& host, int component, const std::string& field, const LVal& value);

}  // namespace kr

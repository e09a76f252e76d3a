#pragma once
// Argument readers and result pushers shared by every API family.
#include <string>
#include <vector>

struct lua_State;

namespace kr {

class LuaHost;

int lua_int_arg_or(lua_State* L, int index, int def);
double lua_number_arg_or(lua_State* L, int index, double def);
std::string lua_string_arg_or(lua_State* L, int index, const std::string& def);
// Nil or a missing argument gives the default; any other value counts by its truthiness.
bool lua_bool_arg_or(lua_State* L, int index, bool def);
void push_int_list(lua_State* L, const std::vector<int>& list);
void push_value_typed(lua_State* L, const std::string& text, const std::string& type);
std::vector<std::string> split_string(const std::string& text, char separator);
// The text of a field of the table at the index: a string, or a number as Lua writes it; else empty.
std::string table_field_text(lua_State* L, int table, const char* name);
// The texts in order with the separator between them; the empty text for none.
template <class Texts>
std::string join_strings(const Texts& texts, char separator) {
    std::string out;
    for (const std::string& text : texts) {
        if (!out.empty()) out += separator;
        out += text;
    }
    return out;
}
// The body of every API function that always answers false.
int lua_push_false(LuaHost*, lua_State* L);
// The body of every API function that always answers 0, 0.
int lua_push_zero_pair(LuaHost*, lua_State* L);

}  // namespace kr

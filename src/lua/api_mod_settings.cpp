// The engine API of mod settings.
#include <optional>

#include <lua.hpp>

#include "lua/api_args.h"
#include "lua/lua_host.h"
#include "lua/mod_settings.h"

namespace kr {

namespace {

// Pushes exactly one value, nil when there is none, so a script can tell an absent setting from a
// stored one.
int push_optional_value(lua_State* L, const std::optional<std::string>& value) {
    if (value)
        push_setting_value(L, *value);
    else
        lua_pushnil(L);
    return 1;
}

}  // namespace

int api_ModSettingGet(LuaHost*, lua_State* L) {
    return push_optional_value(L, mod_settings().get(lua_string_arg_or(L, 1, "")));
}

// Settings are held as text: setting_value_text converts argument 2 on the way in, and
// push_setting_value converts it back on reading.
int api_ModSettingSet(LuaHost*, lua_State* L) {
    mod_settings().set(lua_string_arg_or(L, 1, ""), setting_value_text(L, 2));
    return 0;
}

int api_ModSettingGetNextValue(LuaHost*, lua_State* L) {
    return push_optional_value(L, mod_settings().get_next(lua_string_arg_or(L, 1, "")));
}

int api_ModSettingSetNextValue(LuaHost*, lua_State* L) {
    mod_settings().set_next(lua_string_arg_or(L, 1, ""), setting_value_text(L, 2));
    return 0;
}

int api_ModSettingRemove(LuaHost*, lua_State* L) {
    lua_pushboolean(L, mod_settings().remove(lua_string_arg_or(L, 1, "")));
    return 1;
}

int api_ModSettingGetCount(LuaHost*, lua_State* L) {
    lua_pushnumber(L, double(mod_settings().count()));
    return 1;
}

int api_ModSettingGetAtIndex(LuaHost*, lua_State* L) {
    // Without an index argument, entry 0 is asked for.
    const std::optional<ModSettings::AtIndex> entry = mod_settings().at_index(lua_int_arg_or(L, 1, 0));
    // With no entry at the index the script gets a single nil, not three.
    if (!entry) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushlstring(L, entry->name.data(), entry->name.size());
    push_setting_value(L, entry->value);
    // The returned count is ignored because the total of three is fixed; an absent next value
    // still fills its place with nil.
    push_optional_value(L, entry->next);
    return 3;
}

}  // namespace kr

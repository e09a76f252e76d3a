// The game family's value store: SetValueNumber, SetValueInteger and
// SetValueBool store one double under the running component's key and a
// name; the three getters read it back in their own type.
#include <lua.hpp>

#include "entities/entity_api_tables.h"
#include "entities/script_value_store.h"
#include "lua/api_args.h"
#include "lua/entity_world.h"
#include "lua/lua_host.h"
#include "lua/seed_state.h"

namespace kr {

namespace {

// The component whose script is running; 0 outside component scripts and in hosts without a world.
int value_key(LuaHost* host) { return host->world ? host->world->updated_component_id() : 0; }

// A boolean counts as 1 or 0, a number or numeric string as its value, anything else as 0.
double value_arg(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TBOOLEAN) return lua_toboolean(L, index) ? 1.0 : 0.0;
    return lua_number_arg_or(L, index, 0.0);
}

double stored_value(LuaHost* host, lua_State* L) {
    return script_value_store().get_or(value_key(host), lua_string_arg_or(L, 1, std::string()), value_arg(L, 2));
}

int api_SetValue(LuaHost* host, lua_State* L) {
    script_value_store().set(value_key(host), lua_string_arg_or(L, 1, std::string()), value_arg(L, 2));
    return 0;
}

int api_GetValueNumber(LuaHost* host, lua_State* L) {
    lua_pushnumber(L, stored_value(host, L));
    return 1;
}

int api_GetValueInteger(LuaHost* host, lua_State* L) {
    lua_pushnumber(L, double(trunc_to_i64(stored_value(host, L))));
    return 1;
}

int api_GetValueBool(LuaHost* host, lua_State* L) {
    lua_pushboolean(L, stored_value(host, L) != 0.0);  // a NaN counts as true
    return 1;
}

}  // namespace

std::span<const ApiBinding> game_values_api() {
    static constexpr ApiBinding kBindings[] = {
        {"SetValueNumber", api_SetValue},         {"SetValueInteger", api_SetValue},
        {"SetValueBool", api_SetValue},           {"GetValueNumber", api_GetValueNumber},
        {"GetValueInteger", api_GetValueInteger}, {"GetValueBool", api_GetValueBool},
    };
    return kBindings;
}

}  // namespace kr

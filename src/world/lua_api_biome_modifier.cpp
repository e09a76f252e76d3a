// The biome-modifier family: the modifier host's own
// GameIsModeFullyDeterministic, always false, and StatsGlobalGetValue, which
// knows only the death count.
#include <lua.hpp>

#include <string>

#include "lua/api_args.h"
#include "lua/lval.h"
#include "lua/shared_state.h"
#include "world/world_api_tables.h"

namespace kr {

namespace {

int api_StatsGlobalGetValue(LuaHost*, lua_State* L) {
    std::string key = lua_type(L, 1) == LUA_TBOOLEAN ? (lua_toboolean(L, 1) ? "1" : "0") : lua_to_std_string(L, 1);
    const std::string value = key == "death_count" ? std::to_string(death_count()) : "0";
    lua_pushstring(L, value.c_str());
    return 1;
}

}  // namespace

std::span<const ApiBinding> biome_modifier_api() {
    static constexpr ApiBinding kBindings[] = {
        {"GameIsModeFullyDeterministic", lua_push_false},
        {"StatsGlobalGetValue", api_StatsGlobalGetValue},
    };
    return kBindings;
}

}  // namespace kr

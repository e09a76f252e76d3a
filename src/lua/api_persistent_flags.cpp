// The engine API of persistent flags.
#include <lua.hpp>

#include "lua/api_args.h"
#include "lua/lua_host.h"
#include "lua/persistent_flags.h"

namespace kr {

int api_HasFlagPersistent(LuaHost* host, lua_State* L) {
    // The host's own default goes along with the name, so the answer for a flag may depend on
    // which host asks.
    lua_pushboolean(L, persistent_flags().has(lua_string_arg_or(L, 1, ""), host->persistent_flags_default));
    return 1;
}

int api_AddFlagPersistent(LuaHost*, lua_State* L) {
    lua_pushboolean(L, persistent_flags().add(lua_string_arg_or(L, 1, "")));
    return 1;
}

int api_RemoveFlagPersistent(LuaHost*, lua_State* L) {
    // Unlike adding, removing reports nothing back to the script.
    persistent_flags().remove(lua_string_arg_or(L, 1, ""));
    return 0;
}

}  // namespace kr

#include "lua/mod_paths.h"

#include <lua.hpp>

namespace kr {

int raise_path_refused(lua_State* L, const char* api_name, const std::string& path) {
    // The text is built on the Lua stack, so nothing of ours is left to unwind.
    lua_pushstring(L, api_name);
    lua_pushliteral(L, ": path refused: ");
    lua_pushlstring(L, path.data(), path.size());
    lua_concat(L, 3);
    return lua_error(L);
}

}  // namespace kr

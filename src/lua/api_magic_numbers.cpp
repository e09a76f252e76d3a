// The engine API of magic numbers.
#include <lua.hpp>

#include "data/loose_path.h"
#include "lua/api_args.h"
#include "lua/lua_host.h"
#include "lua/magic_numbers.h"
#include "lua/mod_paths.h"

namespace kr {

int api_MagicNumbersGetValue(LuaHost* host, lua_State* L) {
    const std::string value = magic_number(*host->wak, lua_string_arg_or(L, 1, ""));
    lua_pushlstring(L, value.data(), value.size());
    return 1;
}

int api_ModMagicNumbersFileAdd(LuaHost* host, lua_State* L) {
    const std::string path = lua_string_arg_or(L, 1, "");
    load_magic_numbers(*host->wak);
    // Adding a file lays it over the table for the rest of the run, so a
    // path outside the game's data and mods is refused aloud.
    if (!is_data_or_mods_path(path)) return raise_path_refused(L, "ModMagicNumbersFileAdd", path);
    parse_magic_numbers(*host->wak, path, true);
    return 0;
}

}  // namespace kr

#pragma once
// The globals that mods' own scripts see: _G without the functions that start
// processes, delete or rename files, load native code or bytecode, or reach
// the debug library and the FFI.
#include <string>

struct lua_State;

namespace kr {

class LuaHost;

// "init:<mod>" and "settings:<mod>", except the game's own "init:game".
bool is_mod_env_name(const std::string& name);
// Pushes the host's view of the globals for mod environments (built once per state).
void push_mod_globals_view(lua_State* L, LuaHost& host);

}  // namespace kr

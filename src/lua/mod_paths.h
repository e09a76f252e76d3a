#pragma once
// The path rule (is_data_or_mods_path, data/loose_path.h) as the engine API
// applies it: functions that only read answer "missing" for a refused path,
// functions that record or write a path raise this error.
#include <string>

struct lua_State;

namespace kr {

// Raises the Lua error "<api_name>: path refused: <path>"; does not return.
int raise_path_refused(lua_State* L, const char* api_name, const std::string& path);

}  // namespace kr

#pragma once
// The calls into a game environment that can run a mod's text: a script a mod
// replaced or appended a file to, or a function such text defined. Each goes
// through run_game_script (under the callback budget once a mod's text can
// run there, the cut-off line naming that mod) and reports as LuaHost's own
// call does: false, with the error in *error when it is given.
#include <string>
#include <vector>

#include "lua/lval.h"

namespace kr {

class LuaHost;

bool run_game_file(LuaHost& host, const std::string& path, std::string* error);
bool run_game_string(LuaHost& host, const std::string& text, const std::string& chunk_name, std::string* error);
bool call_game_function(LuaHost& host, const std::string& name, const std::vector<LVal>& args, std::string* error);
bool call_game_function_numbers(LuaHost& host, const std::string& name, const std::vector<LVal>& args, int count,
                                std::vector<double>& results, std::string* error);
bool call_game_global_numbers(LuaHost& host, const std::string& name, const std::vector<double>& args,
                              std::string* error);

}  // namespace kr

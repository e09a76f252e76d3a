/*
 * Wraps five LuaHost calls so that they run through run_game_script and report as a bool and an
 * optional error text. Each wrapper packs its call into a lambda and names it for the cut-off
 * message: a path a.lua gives "script a.lua ran too long" after the name of the mod or game.
 */
#include "lua/game_script_calls.h"

#include <functional>
#include <utility>

#include "lua/lua_host.h"
#include "lua/mod_sandbox.h"

namespace kr {

namespace {

// The run writes its error into the ModCallResult, not into the caller's string, because the
// budgeted path may replace that text after the run has ended.
bool run_reported(LuaHost& host, const std::string& what, std::string* error,
                  const std::function<bool(std::string* error)>& run) {
    ModCallResult result = run_game_script(host, what, run);
    // Assigned on success too, so text left in *error from an earlier call is replaced.
    if (error) *error = std::move(result.error);
    // Can be false although the run itself returned true: run_mod_budgeted clears ok when the
    // budget was used up.
    return result.ok;
}

}  // namespace

bool run_game_file(LuaHost& host, const std::string& path, std::string* error) {
    return run_reported(host, "script " + path, error, [&](std::string* e) { return host.run_file(path, e); });
}

bool run_game_string(LuaHost& host, const std::string& text, const std::string& chunk_name, std::string* error) {
    return run_reported(host, "script " + chunk_name, error,
                        [&](std::string* e) { return host.run_string(text, chunk_name, e); });
}

bool call_game_function(LuaHost& host, const std::string& name, const std::vector<LVal>& args, std::string* error) {
    return run_reported(host, "callback " + name, error,
                        [&](std::string* e) { return host.call_function(name, args, e); });
}

bool call_game_function_numbers(LuaHost& host, const std::string& name, const std::vector<LVal>& args, int count,
                                std::vector<double>& results, std::string* error) {
    return run_reported(host, "callback " + name, error,
                        [&](std::string* e) { return host.call_function_numbers(name, args, count, results, e); });
}

bool call_game_global_numbers(LuaHost& host, const std::string& name, const std::vector<double>& args,
                              std::string* error) {
    return run_reported(host, "callback " + name, error,
                        [&](std::string* e) { return host.call_global_numbers(name, args, e); });
}

}  // namespace kr

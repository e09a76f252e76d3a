#pragma once
// What mod code may reach. Each mod sees the globals through a view of its
// own: reads fall through to the game's globals with the unsafe values
// (process, file-system, native-code and debug functions, the loaders)
// replaced by safe forms, writes land in the view, and the shared libraries
// are read-only. A chunk whose text is no archive entry (an override, a loose
// file, a mod's append) runs in a restricted view of the environment it is
// given: reads fall through with the same replacements, writes land in that
// environment. Every loader a sandboxed chunk can call gives the code it
// compiles the caller's sandboxed environment, and getfenv answers sandboxed
// environments only.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lua/lval.h"

struct lua_State;

namespace kr {

class LuaHost;

// The mod of a mod environment name ("init:<mod>", "settings:<mod>"); empty
// for every other name, the game's own "init:game" included.
std::string mod_of_env_name(const std::string& name);

// Pushes the mod's own view of the globals: what `_G` is in the mod's code
// and what each of its environments reads through. Made on first use.
void push_mod_env(lua_State* L, LuaHost& host, const std::string& mod_name);

// Gives the new environment table on the top of the stack, named `env_name`,
// its metatable: a mod environment reads through the mod's view and its
// metatable is protected; any other reads through the globals.
void set_env_metatable(lua_State* L, LuaHost& host, const std::string& env_name);

// Sets the environment of the function at `chunk_index` to the table at
// `env_index`, or, when the chunk's text is no archive entry and that table
// is not sandboxed already, to the restricted view of it.
void set_chunk_env(lua_State* L, LuaHost& host, int chunk_index, int env_index, bool from_archive);

// Pushes the restricted view of the environment table at `env_index` (one
// per environment and state).
void push_restricted_view(lua_State* L, LuaHost& host, int env_index);

// The text that runs the appended files after a script: each path a quoted,
// escaped Lua string literal, so no path changes what the text does.
std::string append_call_text(const std::vector<std::string>& appended_files);

// Instructions a mod callback may run before it is cut off, and the time:
// work inside C functions runs no instructions.
constexpr int64_t kModCallbackInstructionBudget = 50'000'000;
constexpr std::chrono::milliseconds kModCallbackTimeBudget{5000};
// The longest string string.rep makes in a state with mods.
constexpr size_t kMaxRepeatedStringBytes = size_t(16) << 20;

// The outcome of a budgeted call.
struct ModCallResult {
    bool ok = true;
    // Cut off by the budget; `error` is then exactly
    // "mod <name>: <what> ran too long" ("callback <fn>" for a callback). A
    // run that took too much C stack fails with "mod <name>: too deep", one
    // over its mod's memory cap with "mod <name>: out of memory".
    bool ran_too_long = false;
    std::string error;
};

// Runs `run` (which runs Lua on host.L and reports like LuaHost::call_function)
// under the instruction and time budgets (the time is read where the
// instructions are counted). Over either the running code is stopped
// with an error that no pcall inside it can keep, and the host stays usable.
// `what` names the work in the cut-off line: "callback OnWorldPreUpdate".
// An empty `mod_name` is a run of the game's own environment: the line names
// the mod whose text was running when it was stopped ("game" when none was),
// and its memory is one account apart from every mod's.
// Compiled code would not count its instructions, so from the first budgeted
// run on the host's state runs interpreted.
ModCallResult run_mod_budgeted(LuaHost& host, const std::string& mod_name, const std::string& what,
                               const std::function<bool(std::string* error)>& run,
                               int64_t budget = kModCallbackInstructionBudget,
                               std::chrono::milliseconds time_budget = kModCallbackTimeBudget);

// Whether a mod's text can run inside the game's own scripts: a file appended
// to a script, or a Lua file a mod replaced. From then on every run of the
// game's environments goes under the budget.
bool mod_text_in_game_scripts();

// Runs `run` of a game environment (see run_mod_budgeted): under the budget,
// naming the mod whose text was running, once a mod's text can run there;
// else as it is.
ModCallResult run_game_script(LuaHost& host, const std::string& what,
                              const std::function<bool(std::string* error)>& run);

// LuaHost::call_function of a mod callback in the host's current environment,
// under the budget.
ModCallResult call_mod_callback(LuaHost& host, const std::string& mod_name, const std::string& callback,
                                const std::vector<LVal>& args, int64_t budget = kModCallbackInstructionBudget);

}  // namespace kr

#pragma once
// The pieces of the mods' sandbox that its files share. A sandbox context is a
// Lua table, one per mod and one per restricted environment, with the view its
// code sees as `_G` ("view"), the replacements that view answers in place of
// the game's values ("repl"), and the module tables its require and module
// use ("loaded", "preload"). Every table a context's code may name as an
// environment is recorded as that context's in one weak-keyed owner table.
#include <cstdint>

struct lua_State;

namespace kr {

class LuaHost;

namespace sandbox {

inline constexpr const char* kView = "view";
inline constexpr const char* kRepl = "repl";
inline constexpr const char* kLoaded = "loaded";
inline constexpr const char* kPreload = "preload";

// An absolute stack index.
int abs_index(lua_State* L, int index);

// Whether the table at `table_index` belongs to the context at `ctx_index`.
bool owns(lua_State* L, int ctx_index, int table_index);
// Records the table as the context's when no context has it. The game's
// environments are refused with a Lua error naming `fname`.
void adopt(lua_State* L, int ctx_index, int table_index, const char* fname);
// Pushes the environment `env` as the context at `ctx_index` may see it:
// itself when it is the context's, else the context's view.
void push_env_answer(lua_State* L, int ctx_index, int env_index);
// Pushes the environment of the Lua function that called the running C
// function as the context sees it (the view when there is none).
void push_caller_env(lua_State* L, int ctx_index);

// Adds the context's own loaders (dofile family, load, loadstring, require,
// module, getfenv, setfenv) and the shared safe functions to its replacements,
// and its package.seeall to its package table.
void add_loaders(lua_State* L, LuaHost& host, int ctx_index, int repl_index, int package_index);
// A read-only stand-in for the library table at `lib_index`.
void push_read_only(lua_State* L, int lib_index, const char* name);

// Whether a budgeted run on this thread has used up its instructions.
bool budget_exhausted();
// Counts work done inside a C function as that many instructions of the
// budgeted run on this thread, and reads its clock; false once the run is
// over its budget (it then fails at its next instruction). Outside a
// budgeted run, true.
bool charge_budget(lua_State* L, int64_t instructions);
// Ends the budgeted run on this thread because its mod's memory is used up.
void stop_run_out_of_memory(lua_State* L);
// pcall and xpcall that never keep the error of a run cut off by its budget;
// xpcall calls its handler after the failed call has unwound.
int budget_aware_pcall(lua_State* L);
int budget_aware_xpcall(lua_State* L);

}  // namespace sandbox
}  // namespace kr

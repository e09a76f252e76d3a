/*
 * Builds the global tables that mod code sees and picks the environment a compiled chunk runs in.
 * A state table in the Lua registry, made on first use, maps the game's tables and functions by
 * identity to replacements and records which context owns an environment table. A context holds a
 * view, its replacement values and its own package tables; a key absent from the view goes to
 * view_index, which tries the replacements and then filters what the fallback table gives.
 * set_env_metatable records a new environment as a mod's or as the game's, and set_chunk_env
 * relies on the ownership records.
 */
#include "lua/mod_sandbox.h"

#include <span>
#include <string>

#include <lua.hpp>

#include "lua/lua_host.h"
#include "lua/lua_literal.h"
#include "lua/sandbox_context.h"
#include "lua/string_patterns.h"

namespace kr {

namespace sandbox {

namespace {

// Registry key of the sandbox's state table, and its fields.
constexpr const char* kStateKey = "kr_sandbox";
constexpr const char* kOwner = "owner";  // weak keys: environment table -> its context
// Registry key of the game's named environments (weak keys), kept apart from
// the state so that hosts without mods never build the state.
constexpr const char* kGameEnvsKey = "kr_game_envs";
constexpr const char* kUnsafe = "unsafe";          // game value -> replacement name, or false
constexpr const char* kMods = "mods";              // mod name -> context
constexpr const char* kRestricted = "restricted";  // weak keys: environment -> its context
constexpr const char* kSafeOs = "safe_os";
constexpr const char* kSafeIo = "safe_io";

// Marks a replacement that reads as nil.
int g_blocked_marker;

// The libraries mods read through read-only stand-ins of their own.
constexpr const char* kSharedLibraries[] = {"string", "table", "math", "coroutine", "bit"};
// Of os, what mods keep.
constexpr const char* kSafeOsNames[] = {"time", "clock", "date", "difftime"};
// Of io, what mods keep.
constexpr const char* kSafeIoNames[] = {"write"};
// Globals of the game whose values mods get from their own context.
constexpr const char* kReplacedGlobals[] = {"dofile",  "dofile_once", "dofile_always", "load",    "loadstring",
                                            "require", "module",      "getfenv",       "setfenv", "getmetatable",
                                            "pcall",   "xpcall",      "collectgarbage"};
// Globals of the game that read as nil to mods.
constexpr const char* kBlockedGlobals[] = {"debug", "jit", "loadfile", "newproxy"};

// Only the keys are weak. Values are held strongly, so a value that leads back to its own key
// keeps the entry alive.
void push_weak_keyed_table(lua_State* L) {
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
}

bool is_one_of(const char* name, std::span<const char* const> names) {
    for (const char* n : names)
        if (std::string(name) == n) return true;
    return false;
}

// unsafe[value at index] = replacement (on the top; popped), unless the value
// is nil or already mapped.
void map_unsafe(lua_State* L, int unsafe, int value) {
    // Only tables and functions are mapped, as they are compared by identity; any other value just
    // drops the replacement. The index must be absolute or a pseudo-index, because the pushes
    // below would shift a relative one.
    if (!lua_istable(L, value) && !lua_isfunction(L, value)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushvalue(L, value);
    lua_rawget(L, unsafe);
    const bool mapped = !lua_isnil(L, -1);
    lua_pop(L, 1);
    // The first mapping wins, so build_unsafe_map enters the named replacements before the sweeps
    // that map to false.
    if (mapped) {
        lua_pop(L, 1);
        return;
    }
    lua_pushvalue(L, value);
    lua_insert(L, -2);
    lua_rawset(L, unsafe);
}

// Every function of the table at `table` reads as nil, but those named.
void block_functions_of(lua_State* L, int unsafe, int table, std::span<const char* const> kept = {}) {
    // A library that is not loaded arrives here as nil and is skipped.
    if (!lua_istable(L, table)) return;
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        // The type is tested before lua_tostring, which would turn a number key into a string in
        // place and confuse lua_next.
        const bool keep = lua_type(L, -2) == LUA_TSTRING && is_one_of(lua_tostring(L, -2), kept);
        if (!keep && (lua_isfunction(L, -1) || lua_istable(L, -1))) {
            // false stands for "reads as nil". map_unsafe pops it, which leaves the value on the
            // top for the pop below.
            lua_pushboolean(L, 0);
            map_unsafe(L, unsafe, lua_gettop(L) - 1);
        }
        lua_pop(L, 1);
    }
}

// The game's values that mods must not be handed, under any name: the
// libraries they see stand-ins of, the loaders they get their own of, and
// everything of the process, file-system, debug, JIT and FFI libraries.
void build_unsafe_map(lua_State* L) {
    lua_newtable(L);
    const int unsafe = lua_gettop(L);
    lua_pushstring(L, "_G");
    map_unsafe(L, unsafe, LUA_GLOBALSINDEX);
    for (const char* name : kReplacedGlobals) {
        lua_getfield(L, LUA_GLOBALSINDEX, name);
        // The value maps to its own global name, which sanitize_top later looks up in the
        // replacements of the context that reads it.
        lua_pushstring(L, name);
        map_unsafe(L, unsafe, lua_gettop(L) - 1);
        lua_pop(L, 1);
    }
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    const int loaded = lua_gettop(L);
    for (const char* name : {"string", "table", "math", "coroutine", "bit", "os", "io", "package", "_G"}) {
        lua_getfield(L, loaded, name);
        lua_pushstring(L, name);
        map_unsafe(L, unsafe, lua_gettop(L) - 1);
        lua_pop(L, 1);
    }
    // The kept functions get no entry here, so a view passes os.time as it is, while os.execute
    // maps to false.
    lua_getfield(L, loaded, "os");
    block_functions_of(L, unsafe, lua_gettop(L), kSafeOsNames);
    lua_getfield(L, loaded, "io");
    block_functions_of(L, unsafe, lua_gettop(L), kSafeIoNames);
    lua_getfield(L, loaded, "package");
    const int package = lua_gettop(L);
    block_functions_of(L, unsafe, package);
    for (const char* list : {"loaders", "preload"}) {
        lua_getfield(L, package, list);
        block_functions_of(L, unsafe, lua_gettop(L));
        lua_pop(L, 1);
    }
    // Drops os, io and package, so that the loaded table is on the top again.
    lua_pop(L, 3);
    // Every other loaded module (debug, jit and its parts, ffi, ...) and its functions.
    lua_pushnil(L);
    while (lua_next(L, loaded) != 0) {
        lua_pushvalue(L, -1);
        lua_rawget(L, unsafe);
        const bool mapped = !lua_isnil(L, -1);
        lua_pop(L, 1);
        // Tables that already have a name are left alone. The globals table is itself listed as _G
        // among the loaded modules, so without this test the game's global functions would all be
        // mapped to false.
        if (!mapped && lua_istable(L, -1)) {
            block_functions_of(L, unsafe, lua_gettop(L));
            lua_pushboolean(L, 0);
            map_unsafe(L, unsafe, lua_gettop(L) - 1);
        }
        lua_pop(L, 1);
    }
    // Catches what the sweep above does not reach, such as loadfile and newproxy, which are plain
    // globals and belong to no module table of their own.
    for (const char* name : kBlockedGlobals) {
        lua_getfield(L, LUA_GLOBALSINDEX, name);
        lua_pushboolean(L, 0);
        map_unsafe(L, unsafe, lua_gettop(L) - 1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);  // _LOADED
}

// A mod's io.write: its text goes out as print's does, under print's prefix,
// so that no mod writes lines that read as the engine's own. The stdout handle
// the game's io.write answers stays out of reach.
int safe_io_write(lua_State* L) {
    const int n = lua_gettop(L);
    luaL_Buffer text;
    luaL_buffinit(L, &text);
    for (int i = 1; i <= n; ++i) {
        size_t len = 0;
        const char* s = luaL_checklstring(L, i, &len);
        luaL_addlstring(&text, s, len);
    }
    luaL_pushresult(&text);
    // Empty text prints nothing, where print would still be called with an empty string.
    if (lua_objlen(L, -1) == 0) return 0;
    // print is looked up at each call, so the one in the globals at that moment gets the text, as
    // a single argument.
    lua_getfield(L, LUA_GLOBALSINDEX, "print");
    lua_insert(L, -2);
    lua_call(L, 1, 0);
    return 0;
}

// Takes the index of the state table because that table is not in the registry yet; push_state
// from here would start a second build.
void build_safe_libraries(lua_State* L, int state) {
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_newtable(L);
    lua_getfield(L, -2, "os");
    for (const char* name : kSafeOsNames) {
        lua_getfield(L, -1, name);
        lua_setfield(L, -3, name);
    }
    lua_pop(L, 1);
    lua_setfield(L, state, kSafeOs);
    lua_newtable(L);
    lua_pushcfunction(L, safe_io_write);
    lua_setfield(L, -2, "write");
    lua_setfield(L, state, kSafeIo);
    lua_pop(L, 1);
}

// string.rep of the game's string library, upvalue 1, refusing a result over
// kMaxRepeatedStringBytes: one call cannot take the memory and time of many.
int bounded_string_rep(lua_State* L) {
    size_t len = 0, sep_len = 0;
    luaL_checklstring(L, 1, &len);
    const double n = luaL_checknumber(L, 2);
    luaL_optlstring(L, 3, "", &sep_len);
    // The size is worked out in doubles, so a huge count cannot wrap round. 100 bytes repeated 3
    // times with a 2-byte separator count as 100 * 3 + 2 * 2 = 304. One byte repeated 16777216
    // times is exactly the limit and passes; one more is refused. Counts below 1 go straight to
    // the original function.
    if (n >= 1 && double(len) * n + double(sep_len) * (n - 1) > double(kMaxRepeatedStringBytes))
        return luaL_error(L, "string.rep: a result over 16 MB");
    // Puts the original function below the untouched arguments, so it sees the call just as it was
    // made.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

void bound_string_rep(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_getfield(L, -1, "string");
    lua_getfield(L, -1, "rep");
    lua_pushcclosure(L, bounded_string_rep, 1);
    lua_setfield(L, -2, "rep");
    lua_pop(L, 2);
}

// Pushes the sandbox's state table of this Lua state, made on first use.
void push_state(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kStateKey);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    const int state = lua_gettop(L);
    push_weak_keyed_table(L);
    lua_setfield(L, state, kOwner);
    // The map takes the game's values as they stand at this first use, so the libraries and
    // loaders it names must be in place before then.
    build_unsafe_map(L);
    lua_setfield(L, state, kUnsafe);
    lua_newtable(L);
    lua_setfield(L, state, kMods);
    push_weak_keyed_table(L);
    lua_setfield(L, state, kRestricted);
    build_safe_libraries(L, state);
    bound_string_rep(L);
    count_string_patterns(L);
    // Registered last, once all fields are filled; the copy left on the stack is the result.
    lua_pushvalue(L, state);
    lua_setfield(L, LUA_REGISTRYINDEX, kStateKey);
}

// set_env_metatable fills this table; views and adopt read it to recognise an environment of the
// game.
void push_game_envs(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kGameEnvsKey);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    push_weak_keyed_table(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kGameEnvsKey);
}

void push_state_field(lua_State* L, const char* field) {
    push_state(L);
    lua_getfield(L, -1, field);
    lua_remove(L, -2);
}

// Replaces the value on the top by what a view shows of it.
void sanitize_top(lua_State* L, int repl, int unsafe, int game_envs) {
    if (!lua_istable(L, -1) && !lua_isfunction(L, -1)) return;
    lua_pushvalue(L, -1);
    lua_rawget(L, unsafe);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        if (!lua_istable(L, -1)) return;
        lua_pushvalue(L, -1);
        lua_rawget(L, game_envs);
        const bool game_env = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!game_env) return;
        lua_pop(L, 1);
        lua_getfield(L, repl, "_G");
        return;
    }
    const bool replaced = lua_type(L, -1) == LUA_TSTRING;
    // Turns the name into the context's replacement in place; the original value below it is then
    // removed.
    if (replaced) lua_rawget(L, repl);
    lua_remove(L, -2);
    if (!replaced || lua_touserdata(L, -1) == &g_blocked_marker) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

// __index of a view. Upvalues: 1 replacements, 2 the table read through,
// 3 the unsafe values, 4 the game's environments.
int view_index(lua_State* L) {
    // The replacements go first, by key, so a replaced name is answered even when the game has no
    // such global.
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) {
        // The marker is needed because a nil entry would let the read go on to the fallback table.
        if (lua_touserdata(L, -1) == &g_blocked_marker) lua_pushnil(L);
        return 1;
    }
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    // A read that honours metamethods: a game environment used as fallback finds the globals only
    // through its own __index.
    lua_gettable(L, lua_upvalueindex(2));
    sanitize_top(L, lua_upvalueindex(1), lua_upvalueindex(3), lua_upvalueindex(4));
    return 1;
}

int read_only_newindex(lua_State* L) {
    const char* key = lua_tostring(L, 2);
    return luaL_error(L, "%s.%s: the %s library is read-only to mods", lua_tostring(L, lua_upvalueindex(1)),
                      key ? key : "?", lua_tostring(L, lua_upvalueindex(1)));
}

// With this field set, getmetatable answers false and setmetatable raises an error, so Lua code
// cannot swap the __index that does the filtering.
void protect_metatable(lua_State* L, int mt) {
    lua_pushboolean(L, 0);
    lua_setfield(L, mt, "__metatable");
}

// Pushes a new context whose view reads through the table at `fallback`;
// writes land in the view, or in that table when `writes_through`.
void push_new_context(lua_State* L, LuaHost& host, int fallback, bool writes_through) {
    // Fixed before the pushes below move the top; the globals pseudo-index stays as it is.
    fallback = abs_index(L, fallback);
    lua_newtable(L);
    const int ctx = lua_gettop(L);
    lua_newtable(L);
    const int view = lua_gettop(L);
    lua_pushvalue(L, view);
    lua_setfield(L, ctx, kView);
    lua_newtable(L);
    const int repl = lua_gettop(L);
    lua_pushvalue(L, repl);
    lua_setfield(L, ctx, kRepl);

    // Records the view as owned by this context, which makes owns and is_sandboxed answer true for
    // it.
    push_state_field(L, kOwner);
    lua_pushvalue(L, view);
    lua_pushvalue(L, ctx);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    lua_pushvalue(L, view);
    lua_setfield(L, repl, "_G");
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    for (const char* name : kSharedLibraries) {
        lua_getfield(L, -1, name);
        if (lua_istable(L, -1)) {
            push_read_only(L, lua_gettop(L), name);
            lua_setfield(L, repl, name);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    push_state_field(L, kSafeOs);
    push_read_only(L, lua_gettop(L), "os");
    lua_setfield(L, repl, "os");
    lua_pop(L, 1);
    push_state_field(L, kSafeIo);
    push_read_only(L, lua_gettop(L), "io");
    lua_setfield(L, repl, "io");
    lua_pop(L, 1);

    // package, loaded and preload of the context's own.
    lua_newtable(L);
    const int loaded = lua_gettop(L);
    lua_pushvalue(L, loaded);
    lua_setfield(L, ctx, kLoaded);
    for (const char* name : {"_G", "string", "table", "math", "coroutine", "bit", "os", "io"}) {
        lua_getfield(L, repl, name);
        lua_setfield(L, loaded, name);
    }
    lua_newtable(L);
    const int package = lua_gettop(L);
    lua_pushvalue(L, loaded);
    lua_setfield(L, package, "loaded");
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, ctx, kPreload);
    lua_setfield(L, package, "preload");
    lua_pushstring(L, "");
    lua_setfield(L, package, "path");
    lua_pushstring(L, "");
    lua_setfield(L, package, "cpath");
    add_loaders(L, host, ctx, repl, package);
    push_read_only(L, package, "package");
    lua_pushvalue(L, -1);
    lua_setfield(L, loaded, "package");
    lua_setfield(L, repl, "package");

    for (const char* name : kBlockedGlobals) {
        lua_pushlightuserdata(L, &g_blocked_marker);
        lua_setfield(L, repl, name);
    }

    lua_newtable(L);  // the view's metatable
    const int mt = lua_gettop(L);
    // The push order here is the upvalue numbering that view_index uses.
    lua_pushvalue(L, repl);
    lua_pushvalue(L, fallback);
    push_state_field(L, kUnsafe);
    push_game_envs(L);
    lua_pushcclosure(L, view_index, 4);
    lua_setfield(L, mt, "__index");
    // With __newindex set, the view stays empty and a later read of the key is filtered again.
    // Without it, a write lands in the view and hides the game's global from this context alone,
    // and view_index is no longer asked for that key.
    if (writes_through) {
        lua_pushvalue(L, fallback);
        lua_setfield(L, mt, "__newindex");
    }
    protect_metatable(L, mt);
    lua_setmetatable(L, view);
    // Clears the working values and leaves just the context.
    lua_settop(L, ctx);
}

// Pushes the context of a mod, made on first use.
void push_mod_context(lua_State* L, LuaHost& host, const std::string& mod_name) {
    // Keyed by mod name alone, so the "init:" and "settings:" environments of one mod share one
    // context and see each other's writes to _G.
    push_state_field(L, kMods);
    lua_getfield(L, -1, mod_name.c_str());
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        push_new_context(L, host, LUA_GLOBALSINDEX, false);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, mod_name.c_str());
    }
    lua_remove(L, -2);
}

// True when the table belongs to some context, whichever it is; owns asks about one particular
// context.
bool is_sandboxed(lua_State* L, int table_index) {
    table_index = abs_index(L, table_index);
    push_state_field(L, kOwner);
    lua_pushvalue(L, table_index);
    lua_rawget(L, -2);
    const bool sandboxed = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return sandboxed;
}

}  // namespace

// Converts a relative index so that later pushes do not move it: with 5 values on the stack, -1
// becomes 5. Pseudo-indices, at or below LUA_REGISTRYINDEX, are returned unchanged.
int abs_index(lua_State* L, int index) {
    return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
}

// A table without an owner reads as nil, which is not equal to the context, so the answer is
// false.
bool owns(lua_State* L, int ctx_index, int table_index) {
    ctx_index = abs_index(L, ctx_index);
    table_index = abs_index(L, table_index);
    push_state_field(L, kOwner);
    lua_pushvalue(L, table_index);
    lua_rawget(L, -2);
    const bool owned = lua_rawequal(L, -1, ctx_index) != 0;
    lua_pop(L, 2);
    return owned;
}

// Makes a table usable as an environment of this context. The game's environments and the globals
// table raise an error, which does not return here. A table that already has an owner keeps it.
void adopt(lua_State* L, int ctx_index, int table_index, const char* fname) {
    ctx_index = abs_index(L, ctx_index);
    table_index = abs_index(L, table_index);
    push_game_envs(L);
    lua_pushvalue(L, table_index);
    lua_rawget(L, -2);
    const bool game_env = !lua_isnil(L, -1) || lua_rawequal(L, table_index, LUA_GLOBALSINDEX);
    lua_pop(L, 2);
    if (game_env) luaL_error(L, "%s: the game's environment is not the mod's to use", fname);
    push_state_field(L, kOwner);
    lua_pushvalue(L, table_index);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pushvalue(L, table_index);
        lua_pushvalue(L, ctx_index);
        lua_rawset(L, -4);
    }
    lua_pop(L, 2);
}

// Answers the table itself only if this context owns it; another context's table, a game
// environment or a non-table gives the context's view instead.
void push_env_answer(lua_State* L, int ctx_index, int env_index) {
    ctx_index = abs_index(L, ctx_index);
    env_index = abs_index(L, env_index);
    if (lua_istable(L, env_index) && owns(L, ctx_index, env_index)) {
        lua_pushvalue(L, env_index);
        return;
    }
    lua_getfield(L, ctx_index, kView);
}

void push_caller_env(lua_State* L, int ctx_index) {
    ctx_index = abs_index(L, ctx_index);
    lua_Debug ar;
    // Level 0 is the running C function, so level 1 is the code that called it. Without such a
    // level the view is the answer.
    if (lua_getstack(L, 1, &ar) && lua_getinfo(L, "f", &ar)) {
        lua_getfenv(L, -1);
        lua_remove(L, -2);
        push_env_answer(L, ctx_index, -1);
        lua_remove(L, -2);
        return;
    }
    lua_getfield(L, ctx_index, kView);
}

// The result is an empty table whose reads go on to the library, so later changes to the library
// show through, while assignments reach read_only_newindex.
void push_read_only(lua_State* L, int lib_index, const char* name) {
    lib_index = abs_index(L, lib_index);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushvalue(L, lib_index);
    lua_setfield(L, -2, "__index");
    lua_pushstring(L, name);
    lua_pushcclosure(L, read_only_newindex, 1);
    lua_setfield(L, -2, "__newindex");
    protect_metatable(L, lua_gettop(L));
    lua_setmetatable(L, -2);
}

}  // namespace sandbox

std::string mod_of_env_name(const std::string& name) {
    for (const char* prefix : {"init:", "settings:"}) {
        const std::string p(prefix);
        // The name must be longer than the prefix: "init:abc" gives "abc", but a bare "init:"
        // gives an empty result and so counts as the game's.
        if (name.size() > p.size() && name.compare(0, p.size(), p) == 0) {
            std::string mod = name.substr(p.size());
            if (p == "init:" && mod == "game") return {};
            return mod;
        }
    }
    return {};
}

void push_mod_env(lua_State* L, LuaHost& host, const std::string& mod_name) {
    sandbox::push_mod_context(L, host, mod_name);
    lua_getfield(L, -1, sandbox::kView);
    lua_remove(L, -2);
}

void set_env_metatable(lua_State* L, LuaHost& host, const std::string& env_name) {
    const int env = lua_gettop(L);
    const std::string mod = mod_of_env_name(env_name);
    lua_newtable(L);
    const int mt = lua_gettop(L);
    if (mod.empty()) {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        lua_setfield(L, mt, "__index");
        // Listing the environment here makes views show their own _G in its place and makes adopt
        // refuse it.
        sandbox::push_game_envs(L);
        lua_pushvalue(L, env);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    } else {
        sandbox::push_mod_context(L, host, mod);
        const int ctx = lua_gettop(L);
        lua_getfield(L, ctx, sandbox::kView);
        lua_setfield(L, mt, "__index");
        sandbox::protect_metatable(L, mt);
        // Ownership lets push_env_answer hand this environment back to the mod's code and lets
        // set_chunk_env use it without a further view.
        sandbox::push_state_field(L, sandbox::kOwner);
        lua_pushvalue(L, env);
        lua_pushvalue(L, ctx);
        lua_rawset(L, -3);
        lua_pop(L, 2);
    }
    // Both branches must leave the metatable on the top, since this call takes it from there.
    lua_setmetatable(L, env);
}

void push_restricted_view(lua_State* L, LuaHost& host, int env_index) {
    env_index = sandbox::abs_index(L, env_index);
    sandbox::push_state_field(L, sandbox::kRestricted);
    lua_pushvalue(L, env_index);
    lua_rawget(L, -2);
    // A cached context is reused, so chunks run over the same environment share one view and one
    // package.loaded.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        sandbox::push_new_context(L, host, env_index, true);
        lua_pushvalue(L, env_index);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_getfield(L, -1, sandbox::kView);
    lua_remove(L, -2);
    lua_remove(L, -2);
}

void set_chunk_env(lua_State* L, LuaHost& host, int chunk_index, int env_index, bool from_archive) {
    chunk_index = sandbox::abs_index(L, chunk_index);
    env_index = sandbox::abs_index(L, env_index);
    // An environment that is already sandboxed is used directly, as its reads are filtered by its
    // own context; a restricted view would only add a second layer.
    if (from_archive || sandbox::is_sandboxed(L, env_index))
        lua_pushvalue(L, env_index);
    else
        push_restricted_view(L, host, env_index);
    lua_setfenv(L, chunk_index);
}

std::string append_call_text(const std::vector<std::string>& appended_files) {
    std::string text;
    // The leading space keeps the calls apart and no line breaks are added. An empty list gives an
    // empty text.
    for (const std::string& f : appended_files) text += " dofile_always(" + lua_string_literal(f) + ")";
    return text;
}

}  // namespace kr

/*
 * Owns one Lua state and runs script functions in it, either in _G or in the environment named by
 * env. The constructor opens the libraries, binds the API and then records the stock functions,
 * against which env_has_stock_builtins later compares what a script would see. Environments live
 * in the registry table kr_envs, are made on first use by push_env and are forgotten by drop_env.
 * The call methods find a function, push its arguments and go through pcall_with_traceback, which
 * turns a Lua error into a false result and a text. They and drop_env also advance generation.
 */
#include "lua/lua_host.h"

#include <cstdio>

#include "lua/lua_memory.h"
#include "lua/lua_switches.h"
#include "lua/mod_sandbox.h"

namespace kr {

namespace {

struct DefaultSpawnRow {
    uint32_t colour;
    const char* function;
};

// Colours of a biome's spawn image and the biome-script function each stands for.
constexpr DefaultSpawnRow kDefaultSpawnRows[] = {
    {0xffff0000u, "spawn_small_enemies"},
    {0xff800000u, "spawn_big_enemies"},
    {0xff00ff00u, "spawn_items"},
    {0xffc88d1au, "spawn_props"},
    {0xffc88000u, "spawn_props2"},
    {0xffc80040u, "spawn_props3"},
    {0xffffff00u, "spawn_lamp"},
    {0xffff0affu, "load_pixel_scene"},
    {0xffff0080u, "load_pixel_scene2"},
    {0xffff8000u, "spawn_unique_enemy"},
    {0xffc84040u, "spawn_unique_enemy2"},
    {0xff804040u, "spawn_unique_enemy3"},
    {0xff96c850u, "spawn_ghostlamp"},
    {0xff60a064u, "spawn_candles"},
    {0xff50a000u, "spawn_potion_altar"},
    {0xffbca0f0u, "spawn_potions"},
    {0xff00ff5au, "spawn_apparition"},
    {0xff78ffffu, "spawn_heart"},
    {0xff50a0f0u, "spawn_wands"},
    {0xffbf26a6u, "spawn_portal"},
    {0xff04a977u, "spawn_end_portal"},
    {0xffffd171u, "spawn_orb"},
    {0xffffd181u, "spawn_perk"},
    {0xffffff81u, "spawn_all_perks"},
    {0xffc7eb28u, "spawn_wand_trap"},
    {0xffe8ff80u, "spawn_wand_trap_ignite"},
    {0xff2768deu, "spawn_wand_trap_electricity_source"},
    {0xff2768dfu, "spawn_wand_trap_electricity"},
    {0xff6b4f9bu, "spawn_moon"},
    {0xffd7b3e8u, "spawn_collapse"},
};

// Pushes each argument by its type; strings end at their first zero byte.
void push_args(lua_State* L, const std::vector<LVal>& args) {
    for (const LVal& a : args) push_lval(L, a);
}

// Pushes the value of a name through the current environment (its __index
// reaching _G), or from _G itself when no environment is set.
void push_through_env(lua_State* L, LuaHost& host, const std::string& name) {
    // The environment is pushed beneath the name, the lookup replaces the name by its value, and
    // removing the environment leaves that value alone on the stack.
    if (!host.env.empty()) {
        push_env(L, host);
        lua_pushlstring(L, name.data(), name.size());
        lua_gettable(L, -2);
        lua_remove(L, -2);
    } else {
        lua_getfield(L, LUA_GLOBALSINDEX, name.c_str());
    }
}

// Callers that do not want the text pass null.
void set_error(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// An error outside every protected call ends the process, as Lua's own state does.
int unprotected_error(lua_State* L) {
    const char* text = lua_tostring(L, -1);
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", text ? text : "?");
    std::fflush(stderr);
    return 0;
}

}  // namespace

// The archive and the seed state are kept as pointers, so both must outlive the host. The memory
// object comes before the state, whose allocator receives it, and learns of the state only
// afterwards.
LuaHost::LuaHost(const Wak& archive, SeedState* seed_state)
    : memory(std::make_unique<LuaMemory>()), wak(&archive), seed(seed_state) {
    L = lua_newstate(counted_lua_alloc, memory.get());
    memory->L = L;
    lua_atpanic(L, unprotected_error);
    luaL_openlibs(L);
    register_core_api();
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    // Runs after register_core_api so that the API functions are recorded along with Lua's own,
    // and before any script could replace one.
    snapshot_builtins(*this, "");
    lua_pop(L, 1);
    lua_getfield(L, LUA_GLOBALSINDEX, "math");
    // Functions of the math table are filed under dotted keys such as "math.floor", the form
    // env_has_stock_builtins splits again.
    if (lua_istable(L, -1)) snapshot_builtins(*this, "math.");
    lua_pop(L, 1);
    if (!lua_switches().no_default_spawns)
        for (const DefaultSpawnRow& row : kDefaultSpawnRows) spawn_functions[int32_t(row.colour)] = row.function;
}

LuaHost::~LuaHost() {
    // Closed here in the body, while memory still exists: lua_close frees its blocks through the
    // allocator that uses it.
    if (L) lua_close(L);
    L = nullptr;
}

// Leaves exactly one value on the stack: _G for an empty name, else the environment's table,
// created when absent.
void push_env(lua_State* L, LuaHost& host) {
    if (host.env.empty()) {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        return;
    }
    lua_getfield(L, LUA_REGISTRYINDEX, "kr_envs");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        // lua_setfield pops what it stores, so a copy goes to the registry and the original stays
        // for the steps below.
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, "kr_envs");
    }
    lua_pushlstring(L, host.env.data(), host.env.size());
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        // A mod's environments read the globals through the mod's own view.
        set_env_metatable(L, host, host.env);
        lua_pushlstring(L, host.env.data(), host.env.size());
        lua_pushvalue(L, -2);
        // The stack holds kr_envs, the new table, the name and a copy of the table, so -4 is
        // kr_envs; the new table stays on top as the result.
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}

void LuaHost::drop_env(const std::string& name) {
    ++generation;
    if (name.empty()) return;
    auto it = env_chunks.find(name);
    if (it != env_chunks.end()) {
        // Releasing the references lets the collector free the loaded chunks; erasing the map
        // entry alone would keep them in the registry for good.
        for (const auto& [path, ref] : it->second) luaL_unref(L, LUA_REGISTRYINDEX, ref);
        env_chunks.erase(it);
    }
    lua_getfield(L, LUA_REGISTRYINDEX, "kr_envs");
    if (lua_istable(L, -1)) {
        lua_pushlstring(L, name.data(), name.size());
        // Storing nil removes the entry, so the next push_env with this name builds a fresh table.
        // Functions that still refer to the old table keep it alive.
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

void push_named_function(lua_State* L, LuaHost& host, const std::string& name, bool raw) {
    // A raw lookup goes through push_env even without an environment, because it must skip
    // metatables: in an environment it sees only what was defined there, not what __index would
    // fetch from _G.
    if (!host.env.empty() || raw) {
        push_env(L, host);
        lua_pushlstring(L, name.data(), name.size());
        if (raw)
            lua_rawget(L, -2);
        else
            lua_gettable(L, -2);
        lua_remove(L, -2);
    } else {
        lua_getfield(L, LUA_GLOBALSINDEX, name.c_str());
    }
}

bool LuaHost::has_function(const std::string& name, bool raw) {
    push_named_function(L, *this, name, raw);
    const bool is_function = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return is_function;
}

bool LuaHost::call_function(const std::string& name, const std::vector<LVal>& args, std::string* error) {
    ++generation;
    push_through_env(L, *this, name);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        set_error(error, "global function not defined: " + name);
        return false;
    }
    push_args(L, args);
    return pcall_with_traceback(L, int(args.size()), 0, error);
}

bool LuaHost::call_function_numbers(const std::string& name, const std::vector<LVal>& args, int count,
                                    std::vector<double>& results, std::string* error) {
    ++generation;
    // Zeroed before the call, so after a failure the caller holds count zeros beside the error
    // text.
    results.assign(size_t(count > 0 ? count : 0), 0.0);
    push_through_env(L, *this, name);
    push_args(L, args);
    // There is no check for a function here: calling a nil value fails inside the protected call
    // and comes back as an ordinary error.
    if (!pcall_with_traceback(L, int(args.size()), count, error)) return false;
    // With count 3 the indices run -3, -2, -1, which is the order of the returns; a result that is
    // no number reads as 0.
    for (int i = 0; i < count; ++i) results[size_t(i)] = lua_tonumber(L, -count + i);
    lua_pop(L, count);
    return true;
}

bool LuaHost::call_global_numbers(const std::string& name, const std::vector<double>& args, std::string* error) {
    ++generation;
    // Looks in _G itself, whatever environment is current.
    lua_getfield(L, LUA_GLOBALSINDEX, name.c_str());
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        set_error(error, "global function not defined: " + name);
        return false;
    }
    for (double a : args) lua_pushnumber(L, a);
    return pcall_with_traceback(L, int(args.size()), 0, error);
}

int traceback_handler(lua_State* L) {
    const char* text = lua_tostring(L, 1);
    // Level 1 starts the trace above this handler, at the function that raised the error.
    luaL_traceback(L, L, text ? text : "(non-string error)", 1);
    return 1;
}

bool pcall_with_traceback(lua_State* L, int nargs, int nresults, std::string* error) {
    // The function lies just below its arguments: with 3 values on the stack and nargs 2 it is at
    // 1. The handler goes in at 1 and pushes the function to 2, so the index stays right during
    // the call, and removing it leaves only the results or the error.
    const int base = lua_gettop(L) - nargs;
    lua_pushcfunction(L, traceback_handler);
    lua_insert(L, base);
    const int status = lua_pcall(L, nargs, nresults, base);
    lua_remove(L, base);
    if (status == 0) return true;
    const char* text = lua_tostring(L, -1);
    set_error(error, text ? text : "unknown error");
    lua_pop(L, 1);
    return false;
}

// Files the function on top of the stack and leaves it there. The reference keeps the original
// alive even after a script overwrites its name; an older reference under the key is released
// first.
void record_builtin(LuaHost& host, const std::string& key) {
    lua_State* L = host.L;
    auto it = host.builtins.find(key);
    if (it != host.builtins.end()) luaL_unref(L, LUA_REGISTRYINDEX, it->second);
    lua_pushvalue(L, -1);
    host.builtins[key] = luaL_ref(L, LUA_REGISTRYINDEX);
}

void snapshot_builtins(LuaHost& host, const char* prefix) {
    lua_State* L = host.L;
    const int table = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        // The type test must come before lua_tostring, which turns a number key into a string in
        // place and would confuse lua_next.
        if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1))
            record_builtin(host, std::string(prefix) + lua_tostring(L, -2));
        lua_pop(L, 1);
    }
}

// True only if each name still leads to the function recorded at start-up and NULL_ENTITY is still
// 0. The comparisons are raw, so no metamethod runs, and each way out restores the stack height.
bool LuaHost::env_has_stock_builtins(const std::vector<const char*>& names) {
    const int top = lua_gettop(L);
    push_env(L, *this);
    const int E = lua_gettop(L);
    auto fail = [&] {
        lua_settop(L, top);
        return false;
    };
    if (!env.empty()) {
        if (!lua_getmetatable(L, E)) return fail();
        lua_pushstring(L, "__index");
        lua_rawget(L, -2);
        // The environment must fall back to _G itself; any other __index, such as a separate view
        // of the globals, fails, since the raw lookups below could then differ from what a script
        // sees.
        const bool is_globals = lua_rawequal(L, -1, LUA_GLOBALSINDEX) != 0;
        lua_pop(L, 2);
        if (!is_globals) return fail();
    }
    // Leaves the value of a plain name: the environment's own, else _G's.
    auto resolve = [&](const char* name, size_t len) {
        lua_pushlstring(L, name, len);
        lua_rawget(L, E);
        if (lua_isnil(L, -1) && !env.empty()) {
            lua_pop(L, 1);
            lua_pushlstring(L, name, len);
            lua_rawget(L, LUA_GLOBALSINDEX);
        }
    };
    for (const char* name : names) {
        auto it = builtins.find(name);
        if (it == builtins.end()) return fail();
        const std::string full(name);
        const size_t dot = full.find('.');
        // "math.floor" is split into "math", resolved like a plain name, and "floor", read raw
        // from that table.
        if (dot != std::string::npos) {
            resolve(full.data(), dot);
            if (!lua_istable(L, -1)) return fail();
            lua_pushstring(L, full.c_str() + dot + 1);
            lua_rawget(L, -2);
            lua_remove(L, -2);
        } else {
            resolve(full.data(), full.size());
        }
        lua_rawgeti(L, LUA_REGISTRYINDEX, it->second);
        if (!lua_rawequal(L, -1, -2)) return fail();
        lua_pop(L, 2);
    }
    resolve("NULL_ENTITY", 11);
    const bool ok = lua_isnumber(L, -1) && lua_tonumber(L, -1) == 0;
    lua_settop(L, top);
    return ok;
}

}  // namespace kr

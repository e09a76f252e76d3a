// The loaders of a sandbox context: every way its code can compile or run
// more code gives that code the context's own environment, whatever route
// (pcall, xpcall, coroutine.wrap, a tail call) the call took.
#include <string>

#include <lua.hpp>

#include "lua/lua_host.h"
#include "lua/sandbox_context.h"
#include "lua/script_loading.h"

namespace kr::sandbox {

namespace {

// Upvalues of every loader: 1 the host, 2 the context.
LuaHost* host_of(lua_State* L) { return static_cast<LuaHost*>(lua_touserdata(L, lua_upvalueindex(1))); }
constexpr int kCtx = lua_upvalueindex(2);

int ctx_dofile(lua_State* L, bool once) {
    lua_settop(L, 1);
    push_caller_env(L, kCtx);
    return dofile_in_env(host_of(L), L, once);
}
int ctx_dofile(lua_State* L) { return ctx_dofile(L, false); }
int ctx_dofile_once(lua_State* L) { return ctx_dofile(L, true); }

// Compiles text only (never bytecode) and gives the chunk the environment at
// `env_index`, or the caller's. Returns the function, or nil and the message.
int load_text(lua_State* L, const char* text, size_t len, const char* chunk_name, int env_index) {
    if (env_index != 0) env_index = abs_index(L, env_index);
    if (luaL_loadbufferx(L, text, len, chunk_name, "t") != 0) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    if (env_index != 0)
        lua_pushvalue(L, env_index);
    else
        push_caller_env(L, kCtx);
    lua_setfenv(L, -2);
    return 1;
}

int ctx_loadstring(lua_State* L) {
    size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    const char* name = luaL_optstring(L, 2, s);
    return load_text(L, s, len, name, 0);
}

// load(text or reader [, name [, mode [, env]]]): the mode is always text.
int ctx_load(lua_State* L) {
    const char* name = luaL_optstring(L, 2, "=(load)");
    int env_index = 0;
    if (!lua_isnoneornil(L, 4)) {
        luaL_checktype(L, 4, LUA_TTABLE);
        adopt(L, kCtx, 4, "load");
        env_index = 4;
    }
    if (lua_type(L, 1) == LUA_TSTRING) {
        size_t len = 0;
        const char* s = lua_tolstring(L, 1, &len);
        return load_text(L, s, len, name, env_index);
    }
    luaL_checktype(L, 1, LUA_TFUNCTION);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (;;) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1)) return luaL_error(L, "reader function must return a string");
        if (lua_objlen(L, -1) == 0) {
            lua_pop(L, 1);
            break;
        }
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    return load_text(L, s, len, name, env_index);
}

// Pushes the function that getfenv/setfenv name by argument 1 (a function or
// a stack level above the call); false, pushing nothing, for level 0 (the
// thread).
bool push_target_function(lua_State* L) {
    if (lua_isfunction(L, 1)) {
        lua_pushvalue(L, 1);
        return true;
    }
    const int level = int(luaL_optinteger(L, 1, 1));
    if (level < 0) luaL_argerror(L, 1, "level must be non-negative");
    if (level == 0) return false;
    lua_Debug ar;
    if (!lua_getstack(L, level, &ar)) luaL_argerror(L, 1, "invalid level");
    lua_getinfo(L, "f", &ar);
    return true;
}

// getfenv answers the context's own environments only; for anything else
// (the thread, a game function, a C function) it answers the context's view.
int ctx_getfenv(lua_State* L) {
    if (push_target_function(L)) {
        lua_getfenv(L, -1);
        lua_remove(L, -2);
    } else {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
    push_env_answer(L, kCtx, -1);
    return 1;
}

// setfenv changes only functions of the context's own code, never level 0,
// a thread or a function of the game.
int ctx_setfenv(lua_State* L) {
    luaL_checktype(L, 2, LUA_TTABLE);
    if (!push_target_function(L)) return luaL_error(L, "setfenv: the thread's environment is not the mod's to change");
    const int f = lua_gettop(L);
    bool own = false;
    if (!lua_iscfunction(L, f)) {
        lua_getfenv(L, f);
        own = owns(L, kCtx, -1);
        lua_pop(L, 1);
    }
    if (!own) return luaL_error(L, "setfenv: a function of the game keeps its environment");
    adopt(L, kCtx, 2, "setfenv");
    lua_pushvalue(L, 2);
    lua_setfenv(L, f);
    return 1;
}

// require: the context's loaded modules, then its own preload; no search of
// the file system and no native loaders.
int ctx_require(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    lua_settop(L, 1);
    lua_getfield(L, kCtx, kLoaded);
    const int loaded = lua_gettop(L);
    lua_getfield(L, loaded, name);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    lua_getfield(L, kCtx, kPreload);
    lua_getfield(L, -1, name);
    if (!lua_isfunction(L, -1)) return luaL_error(L, "module '%s' not found", name);
    lua_pushstring(L, name);
    lua_call(L, 1, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushboolean(L, 1);
    }
    lua_pushvalue(L, -1);
    lua_setfield(L, loaded, name);
    return 1;
}

// Finds or makes the table of a dotted name inside the table at `root`.
void push_nested_table(lua_State* L, int root, const std::string& name) {
    lua_pushvalue(L, root);
    size_t start = 0;
    for (;;) {
        const size_t dot = name.find('.', start);
        const std::string part = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        lua_getfield(L, -1, part.c_str());
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_setfield(L, -3, part.c_str());
        } else if (!lua_istable(L, -1)) {
            luaL_error(L, "name conflict for module '%s'", name.c_str());
        }
        lua_remove(L, -2);
        if (dot == std::string::npos) return;
        start = dot + 1;
    }
}

// module(name, ...): the module table lives in the context's view and its
// loaded modules, and becomes the environment of the calling function.
int ctx_module(lua_State* L) {
    const std::string name = luaL_checkstring(L, 1);
    const int options = lua_gettop(L);
    lua_getfield(L, kCtx, kLoaded);
    const int loaded = lua_gettop(L);
    lua_getfield(L, loaded, name.c_str());
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_getfield(L, kCtx, kView);
        push_nested_table(L, lua_gettop(L), name);
        lua_remove(L, -2);
        lua_pushvalue(L, -1);
        lua_setfield(L, loaded, name.c_str());
    }
    const int module = lua_gettop(L);
    lua_getfield(L, module, "_NAME");
    const bool named = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!named) {
        lua_pushvalue(L, module);
        lua_setfield(L, module, "_M");
        lua_pushstring(L, name.c_str());
        lua_setfield(L, module, "_NAME");
        const size_t dot = name.rfind('.');
        lua_pushstring(L, dot == std::string::npos ? "" : name.substr(0, dot + 1).c_str());
        lua_setfield(L, module, "_PACKAGE");
    }
    lua_Debug ar;
    if (!lua_getstack(L, 1, &ar) || !lua_getinfo(L, "f", &ar) || lua_iscfunction(L, -1))
        return luaL_error(L, "module: not called from a Lua function");
    lua_getfenv(L, -1);
    const bool own = owns(L, kCtx, -1);
    lua_pop(L, 1);
    if (!own) return luaL_error(L, "module: a function of the game keeps its environment");
    adopt(L, kCtx, module, "module");
    lua_pushvalue(L, module);
    lua_setfenv(L, -2);
    lua_pop(L, 1);
    for (int i = 2; i <= options; ++i) {
        lua_pushvalue(L, i);
        lua_pushvalue(L, module);
        lua_call(L, 1, 0);
    }
    return 0;
}

// package.seeall: the module reads through the context's view.
int ctx_seeall(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    if (!lua_getmetatable(L, 1)) {
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setmetatable(L, 1);
    }
    lua_getfield(L, -1, "__metatable");
    if (!lua_isnil(L, -1)) return luaL_error(L, "seeall: cannot change a protected metatable");
    lua_pop(L, 1);
    lua_getfield(L, kCtx, kView);
    lua_setfield(L, -2, "__index");
    return 0;
}

// getmetatable for mods: a table's as Lua gives it; nothing for other values
// (the string library's and the file handles' metatables are the game's).
int safe_getmetatable(lua_State* L) {
    luaL_checkany(L, 1);
    if (!lua_istable(L, 1) || !lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    lua_getfield(L, -1, "__metatable");
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    return 1;
}

// collectgarbage for mods: the collector cannot be stopped or slowed.
int safe_collectgarbage(lua_State* L) {
    const std::string option = luaL_optstring(L, 1, "collect");
    if (option != "collect" && option != "count" && option != "step") {
        lua_pushnumber(L, 0);
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

struct Loader {
    const char* name;
    lua_CFunction body;
};

constexpr Loader kLoaders[] = {
    {"dofile", ctx_dofile},
    {"dofile_always", ctx_dofile},
    {"dofile_once", ctx_dofile_once},
    {"loadstring", ctx_loadstring},
    {"load", ctx_load},
    {"require", ctx_require},
    {"module", ctx_module},
    {"getfenv", ctx_getfenv},
    {"setfenv", ctx_setfenv},
};

}  // namespace

void add_loaders(lua_State* L, LuaHost& host, int ctx_index, int repl_index, int package_index) {
    ctx_index = abs_index(L, ctx_index);
    repl_index = abs_index(L, repl_index);
    package_index = abs_index(L, package_index);
    for (const Loader& loader : kLoaders) {
        lua_pushlightuserdata(L, &host);
        lua_pushvalue(L, ctx_index);
        lua_pushcclosure(L, loader.body, 2);
        lua_setfield(L, repl_index, loader.name);
    }
    lua_pushlightuserdata(L, &host);
    lua_pushvalue(L, ctx_index);
    lua_pushcclosure(L, ctx_seeall, 2);
    lua_setfield(L, package_index, "seeall");
    lua_pushcfunction(L, safe_getmetatable);
    lua_setfield(L, repl_index, "getmetatable");
    lua_getfield(L, LUA_GLOBALSINDEX, "collectgarbage");
    lua_pushcclosure(L, safe_collectgarbage, 1);
    lua_setfield(L, repl_index, "collectgarbage");
    lua_pushcfunction(L, budget_aware_pcall);
    lua_setfield(L, repl_index, "pcall");
    lua_pushcfunction(L, budget_aware_xpcall);
    lua_setfield(L, repl_index, "xpcall");
}

}  // namespace kr::sandbox

#include "lua/mod_sandbox.h"

#include <string>

#include <lua.hpp>

#include "lua/lua_host.h"

namespace kr {

namespace {

// Registry keys.
constexpr const char* kViewKey = "kr_mod_globals";
// Marks a name of the view that reads as nil.
int g_blocked_marker;

constexpr const char* kBlockedModules[] = {"ffi", "debug", "jit.util", "jit.profile"};

int view_index(lua_State* L) {
    // upvalue 1: replacements table
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) {
        if (lua_touserdata(L, -1) == &g_blocked_marker) lua_pushnil(L);
        return 1;
    }
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_gettable(L, LUA_GLOBALSINDEX);
    return 1;
}

// The environment of the Lua function that called the running C function.
void push_caller_env(lua_State* L) {
    lua_Debug ar;
    if (lua_getstack(L, 1, &ar) && lua_getinfo(L, "f", &ar)) {
        lua_getfenv(L, -1);
        lua_remove(L, -2);
    } else {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
}

// Compiles text only; the chunk runs in the caller's environment, or in the
// given one. Returns the function, or nil and the message.
int load_text(lua_State* L, const char* text, size_t len, const char* chunk_name, int env_index) {
    if (luaL_loadbufferx(L, text, len, chunk_name, "t") != 0) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    if (env_index != 0)
        lua_pushvalue(L, env_index);
    else
        push_caller_env(L);
    lua_setfenv(L, -2);
    return 1;
}

int safe_loadstring(lua_State* L) {
    size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    const char* name = luaL_optstring(L, 2, s);
    return load_text(L, s, len, name, 0);
}

int safe_load(lua_State* L) {
    const char* name = luaL_optstring(L, 2, "=(load)");
    const int env_index = lua_istable(L, 4) ? 4 : 0;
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

// getfenv that answers with the view wherever the real globals would show.
int safe_getfenv(lua_State* L) {
    if (lua_isfunction(L, 1)) {
        lua_getfenv(L, 1);
    } else {
        const int level = int(luaL_optinteger(L, 1, 1));
        if (level < 0) return luaL_argerror(L, 1, "level must be non-negative");
        lua_Debug ar;
        if (level == 0) {
            lua_pushvalue(L, LUA_GLOBALSINDEX);
        } else {
            if (!lua_getstack(L, level, &ar)) return luaL_argerror(L, 1, "invalid level");
            lua_getinfo(L, "f", &ar);
            lua_getfenv(L, -1);
            lua_remove(L, -2);
        }
    }
    if (lua_rawequal(L, -1, LUA_GLOBALSINDEX)) {
        lua_pop(L, 1);
        lua_pushvalue(L, lua_upvalueindex(1));
    }
    return 1;
}

bool is_blocked_module(const std::string& name) {
    for (const char* m : kBlockedModules)
        if (name == m) return true;
    return false;
}

// require for mods: the standard modules (the view's own os, io and package),
// modules already loaded by Lua code and preloaded ones; no native loaders and
// no file-system search.
int safe_require(lua_State* L) {
    const std::string name = luaL_checkstring(L, 1);
    if (is_blocked_module(name)) return luaL_error(L, "module '%s' is not available to mod scripts", name.c_str());
    // upvalue 1: the replacements table (os, io, package ...)
    lua_getfield(L, lua_upvalueindex(1), name.c_str());
    if (lua_istable(L, -1)) return 1;
    lua_pop(L, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_getfield(L, -1, name.c_str());
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    lua_getfield(L, LUA_GLOBALSINDEX, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "preload");
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, name.c_str());
            if (lua_isfunction(L, -1)) {
                lua_pushstring(L, name.c_str());
                lua_call(L, 1, 1);
                if (lua_isnil(L, -1)) {
                    lua_pop(L, 1);
                    lua_pushboolean(L, 1);
                }
                lua_pushvalue(L, -1);
                lua_setfield(L, 2, name.c_str());  // _LOADED[name]
                return 1;
            }
        }
    }
    return luaL_error(L, "module '%s' not found", name.c_str());
}

// A copy of a library table without the named functions.
void push_library_copy(lua_State* L, const char* library, std::initializer_list<const char*> removed) {
    lua_newtable(L);
    lua_getfield(L, LUA_GLOBALSINDEX, library);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, -5);
        }
    }
    lua_pop(L, 1);
    for (const char* name : removed) {
        lua_pushnil(L);
        lua_setfield(L, -2, name);
    }
}

// package.loaded as mods see it: the view's replacements first, no blocked modules.
int loaded_index(lua_State* L) {
    if (lua_type(L, 2) == LUA_TSTRING && is_blocked_module(lua_tostring(L, 2))) return 0;
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_istable(L, -1)) return 1;
    lua_pop(L, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    return 1;
}

void build_view(lua_State* L) {
    lua_newtable(L);  // the view
    const int view = lua_gettop(L);
    lua_newtable(L);  // replacements
    const int repl = lua_gettop(L);

    push_library_copy(L, "os", {"execute", "remove", "rename"});
    lua_setfield(L, repl, "os");
    push_library_copy(L, "io", {"popen"});
    lua_setfield(L, repl, "io");

    lua_newtable(L);  // package
    lua_getfield(L, LUA_GLOBALSINDEX, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "path");
        lua_setfield(L, -3, "path");
        lua_getfield(L, -1, "preload");
        lua_setfield(L, -3, "preload");
    }
    lua_pop(L, 1);
    lua_pushstring(L, "");
    lua_setfield(L, -2, "cpath");
    lua_newtable(L);  // package.loaded proxy
    lua_newtable(L);
    lua_pushvalue(L, repl);
    lua_pushcclosure(L, loaded_index, 1);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setfield(L, -2, "loaded");
    lua_setfield(L, repl, "package");

    lua_pushvalue(L, repl);
    lua_pushcclosure(L, safe_require, 1);
    lua_setfield(L, repl, "require");
    lua_pushcfunction(L, safe_load);
    lua_setfield(L, repl, "load");
    lua_pushcfunction(L, safe_loadstring);
    lua_setfield(L, repl, "loadstring");
    lua_pushvalue(L, view);
    lua_pushcclosure(L, safe_getfenv, 1);
    lua_setfield(L, repl, "getfenv");
    lua_pushvalue(L, view);
    lua_setfield(L, repl, "_G");
    for (const char* name : {"debug", "loadfile"}) {
        lua_pushlightuserdata(L, &g_blocked_marker);
        lua_setfield(L, repl, name);
    }

    lua_newtable(L);  // metatable of the view
    lua_pushvalue(L, repl);
    lua_pushcclosure(L, view_index, 1);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_setfield(L, -2, "__newindex");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, view);
    lua_pop(L, 1);  // replacements
}

}  // namespace

bool is_mod_env_name(const std::string& name) {
    if (name.rfind("settings:", 0) == 0) return true;
    return name.rfind("init:", 0) == 0 && name != "init:game";
}

void push_mod_globals_view(lua_State* L, LuaHost&) {
    lua_getfield(L, LUA_REGISTRYINDEX, kViewKey);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    build_view(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kViewKey);
}

}  // namespace kr

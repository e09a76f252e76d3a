/*
 * Loads script files through three layers: a host's compiled functions per environment, then the
 * shared bytecode, then the shared source bytes, with the archive read last. A changed append list
 * raises a flag; the next load_chunk clears the shared caches and advances the epoch, and a host
 * drops its own functions when run_file sees a different epoch. The dofile functions call
 * load_chunk directly and run the result in the calling function's environment, with dofile_once
 * keeping one key per path and environment.
 */
#include "lua/script_loading.h"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "data/fnv_hash.h"
#include "data/loose_path.h"
#include "data/wak.h"
#include "lua/lua_host.h"
#include "lua/mod_sandbox.h"

namespace kr {

namespace {

struct SourceEntry {
    std::shared_ptr<const std::string> bytes;
    // Scripts from mods, overrides and loose files are compiled from text only;
    // only the archive's own files may be shipped as bytecode.
    bool text_only = true;
};

using SourceMap = std::unordered_map<std::string, SourceEntry, FnvHash, std::equal_to<>>;
using BytecodeMap = std::unordered_map<std::string, std::shared_ptr<const std::string>, FnvHash, std::equal_to<>>;

// One lock guards every process-wide loading record. It is held only for map
// operations, never while Lua compiles or runs, so worker-thread hosts share
// it cheaply.
struct ScriptCaches {
    std::mutex mutex;
    SourceMap sources;
    BytecodeMap bytecode;
    std::map<std::string, std::vector<std::string>> appends;
    // Set by the functions that change what scripts load and cleared by the next load_chunk, which
    // then advances epoch.
    bool changed = false;
    int64_t epoch = 0;
};

ScriptCaches& caches() {
    static ScriptCaches c;
    return c;
}

// The writer for lua_dump, which may call it several times with successive pieces; returning 0
// lets the dump go on.
int write_to_string(lua_State*, const void* p, size_t size, void* ud) {
    static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
    return 0;
}

// The script runs as an inner function whose results wait in __kr_r until the appended files have
// run, so callers still get them. The prefix shares the script's first line, which keeps the line
// numbers in error messages, and the line end before "end" stops a closing comment in the script
// from swallowing it.
std::string wrap_with_appends(const std::string& source, const std::vector<std::string>& appends) {
    std::string text = "local __kr_r = {(function(...) ";
    text += source;
    text += "\nend)(...)}";
    text += append_call_text(appends);
    text += " return unpack(__kr_r)";
    return text;
}

void set_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace

int64_t script_epoch() {
    ScriptCaches& c = caches();
    std::lock_guard lock(c.mutex);
    return c.epoch;
}

bool scripts_changed() {
    ScriptCaches& c = caches();
    std::lock_guard lock(c.mutex);
    return c.changed;
}

void mark_scripts_changed() {
    ScriptCaches& c = caches();
    std::lock_guard lock(c.mutex);
    c.changed = true;
}

void append_mod_lua_file(const std::string& script, const std::string& file) {
    ScriptCaches& c = caches();
    std::lock_guard lock(c.mutex);
    c.appends[script].push_back(file);
    c.changed = true;
}

void set_mod_lua_file_appends(const std::string& script, std::vector<std::string> files) {
    ScriptCaches& c = caches();
    std::lock_guard lock(c.mutex);
    c.appends[script] = std::move(files);
    c.changed = true;
}

std::vector<std::string> mod_lua_file_appends_of(const std::string& script) {
    ScriptCaches& c = caches();
    std::lock_guard lock(c.mutex);
    auto it = c.appends.find(script);
    return it == c.appends.end() ? std::vector<std::string>{} : it->second;
}

bool any_mod_lua_file_appends() {
    ScriptCaches& c = caches();
    std::lock_guard lock(c.mutex);
    for (const auto& [script, files] : c.appends)
        if (!files.empty()) return true;
    return false;
}

bool is_archive_script(const Wak& wak, const std::string& path) {
    return !wak.has_override(path) && wak.find_entry(path) != nullptr;
}

bool load_chunk(LuaHost& host, lua_State* L, const std::string& path, std::string* error) {
    ScriptCaches& c = caches();
    const std::string chunk_name = "@" + path;
    std::shared_ptr<const std::string> bytecode;
    SourceEntry source;
    std::vector<std::string> appends;
    int64_t epoch = 0;
    {
        std::lock_guard lock(c.mutex);
        if (c.changed) {
            c.sources.clear();
            c.bytecode.clear();
            ++c.epoch;
            c.changed = false;
        }
        epoch = c.epoch;
        // Copying the shared_ptr keeps the bytes alive after the lock is released, even if another
        // host clears the maps meanwhile.
        if (auto it = c.bytecode.find(path); it != c.bytecode.end()) bytecode = it->second;
        if (auto it = c.sources.find(path); it != c.sources.end()) source = it->second;
        if (auto it = c.appends.find(path); it != c.appends.end()) appends = it->second;
    }
    if (bytecode) {
        if (luaL_loadbufferx(L, bytecode->data(), bytecode->size(), chunk_name.c_str(), "b") == 0) return true;
        lua_pop(L, 1);
        std::lock_guard lock(c.mutex);
        auto it = c.bytecode.find(path);
        // Bytecode that fails to load is dropped, and the script is compiled again from source.
        // The pointer comparison spares a newer entry that another thread has stored since the
        // lookup.
        if (it != c.bytecode.end() && it->second == bytecode) c.bytecode.erase(it);
    }
    if (!source.bytes) {
        const bool from_archive = is_archive_script(*host.wak, path);
        std::vector<uint8_t> bytes;
        if (!host.wak->read(path, bytes)) {
            set_error(error, "script not found in archive: " + path);
            return false;
        }
        source.bytes = std::make_shared<const std::string>(bytes.begin(), bytes.end());
        source.text_only = !from_archive;
        std::lock_guard lock(c.mutex);
        // A compile that began before the caches were dropped must not refill them.
        if (c.epoch == epoch) c.sources.try_emplace(path, source);
    }
    const std::string* text = source.bytes.get();
    std::string wrapped;
    if (!appends.empty()) {
        wrapped = wrap_with_appends(*source.bytes, appends);
        text = &wrapped;
    }
    // The escape byte 033 opens Lua's precompiled chunks; this check answers with the script's
    // path before the "t" mode below would refuse it.
    if (source.text_only && !text->empty() && (*text)[0] == '\033') {
        set_error(error, path + ": bytecode is only loaded from the game's archive");
        return false;
    }
    if (luaL_loadbufferx(L, text->data(), text->size(), chunk_name.c_str(), source.text_only ? "t" : "bt") != 0) {
        const char* msg = lua_tostring(L, -1);
        set_error(error, msg ? msg : "unknown error");
        lua_pop(L, 1);
        return false;
    }
    // Dumping leaves the function on the stack for the caller. A failed dump costs only the cache
    // entry, so the load still succeeds.
    auto dumped = std::make_shared<std::string>();
    if (lua_dump(L, write_to_string, dumped.get()) == 0 && !dumped->empty()) {
        std::lock_guard lock(c.mutex);
        if (c.epoch == epoch) c.bytecode.insert_or_assign(path, std::move(dumped));
    }
    return true;
}

bool LuaHost::run_file(const std::string& path, std::string* error) {
    ++generation;
    // A chunk compiled now gets its environment below; a cached one already has it.
    bool compiled = false;
    try {
        if (scripts_changed()) {
            // This load is made for its side effect of dropping stale caches and advancing the
            // epoch; its chunk is popped, and the epoch read below is then current.
            if (!load_chunk(*this, L, path, error)) return false;
            lua_pop(L, 1);
        }
        const int64_t epoch = script_epoch();
        // Functions from another epoch are released from the registry before the map is cleared,
        // because the map holds the references needed to free them.
        if (chunk_epoch != epoch) {
            for (const auto& [name, chunks] : env_chunks)
                for (const auto& [p, ref] : chunks) luaL_unref(L, LUA_REGISTRYINDEX, ref);
            env_chunks.clear();
            chunk_epoch = epoch;
        }
        std::map<std::string, int>& chunks = env_chunks[env];
        if (auto it = chunks.find(path); it != chunks.end()) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, it->second);
        } else {
            if (!load_chunk(*this, L, path, error)) return false;
            compiled = true;
            // luaL_ref pops the copy, so the function itself stays on the stack to be run.
            lua_pushvalue(L, -1);
            chunks[path] = luaL_ref(L, LUA_REGISTRYINDEX);
        }
    } catch (const std::exception& e) {
        // A failing archive read: no Lua frame is involved yet.
        set_error(error, e.what());
        return false;
    }
    push_env(L, *this);
    lua_getfenv(L, -2);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 1);
    // A cached function is given an environment again only when its own is no longer the table
    // that push_env pushed.
    if (compiled || !same) set_chunk_env(L, *this, -2, -1, is_archive_script(*wak, path));
    lua_pop(L, 1);
    return pcall_with_traceback(L, 0, 0, error);
}

bool LuaHost::run_string(const std::string& text, const std::string& chunk_name, std::string* error) {
    ++generation;
    if (luaL_loadbuffer(L, text.data(), text.size(), chunk_name.c_str()) != 0) {
        const char* msg = lua_tostring(L, -1);
        set_error(error, msg ? msg : "unknown error");
        lua_pop(L, 1);
        return false;
    }
    return pcall_with_traceback(L, 0, 0, error);
}

bool LuaHost::is_chunk_cached(const std::string& path) {
    // A pending change means that the next run_file compiles again, whatever env_chunks still
    // holds.
    if (scripts_changed()) return false;
    if (chunk_epoch != script_epoch()) return false;
    auto it = env_chunks.find(env);
    return it != env_chunks.end() && it->second.count(path) != 0;
}

namespace {

// A serial per environment table, kept in a weak-keyed registry table: a new
// environment never inherits the serial of a collected one, even when it
// reuses its address.
uint64_t env_serial(LuaHost& host, lua_State* L, int env_index) {
    // The pushes below would shift a negative index; with three values on the stack, -1 becomes 3.
    env_index = env_index < 0 ? lua_gettop(L) + env_index + 1 : env_index;
    lua_getfield(L, LUA_REGISTRYINDEX, "kr_env_serials");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_newtable(L);
        lua_pushstring(L, "k");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, "kr_env_serials");
    }
    lua_pushvalue(L, env_index);
    lua_rawget(L, -2);
    uint64_t serial = 0;
    if (lua_isnumber(L, -1)) {
        serial = uint64_t(lua_tonumber(L, -1));
        lua_pop(L, 2);
        return serial;
    }
    lua_pop(L, 1);
    serial = host.next_env_serial++;
    lua_pushvalue(L, env_index);
    lua_pushnumber(L, double(serial));
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return serial;
}

}  // namespace

int dofile_in_env(LuaHost* host, lua_State* L, bool once) {
    std::string path;
    if (lua_isstring(L, 1)) {
        size_t len = 0;
        const char* s = lua_tolstring(L, 1, &len);
        path.assign(s, len);
    }
    if (once) {
        // For the path data/a.lua and serial 4 the key is data/a.lua|4, so the same file still
        // runs once in another environment.
        const std::string key = path + "|" + std::to_string(env_serial(*host, L, -1));
        // The key is recorded before the file runs, so files that include each other through
        // dofile_once do not recurse endlessly.
        if (!host->once_keys.insert(key).second) {
            lua_pop(L, 1);
            return 0;
        }
    }
    std::string error;
    // A path outside the game's data and mods folders is never looked for.
    if (!is_data_or_mods_path(path) || !load_chunk(*host, L, path, &error)) {
        if (error.empty()) error = "script not found in archive: " + path;
        lua_pop(L, 1);
        return luaL_error(L, "%s", error.c_str());
    }
    set_chunk_env(L, *host, -1, -2, is_archive_script(*host->wak, path));
    lua_remove(L, -2);
    // base counts what lies under the chunk. With argument 1 alone there, the top is 2 and base is
    // 1; two results raise the top to 3, and the function returns 2.
    const int base = lua_gettop(L) - 1;
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - base;
}

namespace {

int dofile_body(LuaHost* host, lua_State* L, bool once) {
    lua_Debug ar;
    // Level 0 is the running C function, so level 1 is its caller; "f" pushes that function, and
    // removing it leaves just its environment.
    if (lua_getstack(L, 1, &ar) && lua_getinfo(L, "f", &ar)) {
        lua_getfenv(L, -1);
        lua_remove(L, -2);
    } else {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
    return dofile_in_env(host, L, once);
}

}  // namespace

int api_dofile(LuaHost* host, lua_State* L) { return dofile_body(host, L, false); }
int api_dofile_once(LuaHost* host, lua_State* L) { return dofile_body(host, L, true); }

}  // namespace kr

/*
 * Lets mod scripts read, replace and extend game files, and keeps process-wide records of what
 * they did. Three stores, each with its own mutex, hold who set which text, the added material
 * files and the active mods. Paths to be written or recorded pass through the path rule and raise
 * a Lua error when refused, while reads of the archive answer nil or false instead. Replaced text
 * goes into the archive as an override, so later reads through it need no separate lookup here.
 */
#include "lua/mod_files.h"

#include <lua.hpp>

#include <algorithm>
#include <map>
#include <mutex>

#include "data/loose_path.h"
#include "data/wak.h"
#include "lua/api_args.h"
#include "lua/lua_host.h"
#include "lua/mod_paths.h"
#include "lua/script_loading.h"

namespace kr {

namespace {

// Nothing ties the value to its mutex, so each user has to take the lock before touching it.
template <typename T>
struct Guarded {
    std::mutex lock;
    T value;
};

// A function-local static is built on first use, and by one thread only, so the store does not
// depend on the initialisation order of other files.
Guarded<std::map<std::string, std::string>>& text_file_setters() {
    static Guarded<std::map<std::string, std::string>> store;
    return store;
}

Guarded<std::vector<std::string>>& material_files() {
    static Guarded<std::vector<std::string>> store;
    return store;
}

Guarded<std::vector<std::string>>& active_mods() {
    static Guarded<std::vector<std::string>> store;
    return store;
}

template <typename T>
T copy_of(Guarded<T>& g) {
    // The copy is made before the guard is released, so callers can walk the result while another
    // thread changes the store.
    std::lock_guard guard(g.lock);
    return g.value;
}

// Argument `index` as a path that a function records or writes: raises when the rule refuses it.
std::string recorded_path_arg(lua_State* L, int index, const char* api_name) {
    // Callers fetch their paths through here before they change anything, so a refused path leaves
    // no partial record.
    std::string path = lua_string_arg_or(L, index, "");
    if (!is_data_or_mods_path(path)) raise_path_refused(L, api_name, path);
    return path;
}

}  // namespace

void set_active_mod_list(std::vector<std::string> names) {
    auto& g = active_mods();
    std::lock_guard guard(g.lock);
    g.value = std::move(names);
}

std::vector<std::string> active_mod_list() { return copy_of(active_mods()); }

std::vector<std::string> mod_material_files() { return copy_of(material_files()); }

// An empty result has two meanings: nobody set the path, or it was set while the host's
// current_mod was empty.
std::string mod_text_file_setter(const std::string& path) {
    auto& g = text_file_setters();
    std::lock_guard guard(g.lock);
    auto it = g.value.find(path);
    return it == g.value.end() ? std::string() : it->second;
}

bool mod_replaced_lua_files() {
    auto& g = text_file_setters();
    std::lock_guard guard(g.lock);
    // Entries without a mod name do not count, and the ending is compared case-sensitively.
    for (const auto& [path, mod] : g.value)
        if (!mod.empty() && path.ends_with(".lua")) return true;
    return false;
}

void push_string_list(lua_State* L, const std::vector<std::string>& list) {
    // The new table stays on top of the stack for the caller to return. Lua lists start at 1, so
    // list[0] goes into slot 1.
    lua_createtable(L, int(list.size()), 0);
    for (size_t i = 0; i < list.size(); ++i) {
        lua_pushstring(L, list[i].c_str());
        lua_rawseti(L, -2, int(i + 1));
    }
}

int api_ModTextFileGetContent(LuaHost* host, lua_State* L) {
    const std::string path = lua_string_arg_or(L, 1, "");
    std::vector<uint8_t> bytes;
    // The rule is tested first, so a refused path never reaches the archive. The script gets nil
    // for a refused path and for a missing file alike.
    if (!is_data_or_mods_path(path) || !host->wak->read(path, bytes)) {
        lua_pushnil(L);
        return 1;
    }
    // Pushed with its length, so zero bytes inside the file are kept.
    lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return 1;
}

int api_ModTextFileSetContent(LuaHost* host, lua_State* L) {
    const std::string path = recorded_path_arg(L, 1, "ModTextFileSetContent");
    const std::string text = lua_string_arg_or(L, 2, "");
    // The archive object is the engine's own and not const; its overrides are
    // the one part scripts change, behind the archive's lock.
    const_cast<Wak*>(host->wak)->set_override(path, std::vector<uint8_t>(text.begin(), text.end()));
    {
        // This scope ends the store's lock before mark_scripts_changed is called.
        auto& g = text_file_setters();
        std::lock_guard guard(g.lock);
        // The last writer wins: when mods a and b set the same path in turn, b is recorded.
        g.value[path] = host->current_mod;
    }
    // Comes last, when the override and its setter are both in place.
    mark_scripts_changed();
    return 0;
}

int api_ModTextFileWhoSetContent(LuaHost*, lua_State* L) {
    const std::string setter = mod_text_file_setter(lua_string_arg_or(L, 1, ""));
    lua_pushlstring(L, setter.data(), setter.size());
    return 1;
}

int api_ModDoesFileExist(LuaHost* host, lua_State* L) {
    const std::string path = lua_string_arg_or(L, 1, "");
    lua_pushboolean(L, is_data_or_mods_path(path) && host->wak->exists(path));
    return 1;
}

int api_ModLuaFileAppend(LuaHost*, lua_State* L) {
    const std::string script = recorded_path_arg(L, 1, "ModLuaFileAppend");
    // Both paths are checked before the append, so a refused second one adds nothing.
    const std::string file = recorded_path_arg(L, 2, "ModLuaFileAppend");
    append_mod_lua_file(script, file);
    return 0;
}

int api_ModLuaFileGetAppends(LuaHost*, lua_State* L) {
    push_string_list(L, mod_lua_file_appends_of(lua_string_arg_or(L, 1, "")));
    return 1;
}

int api_ModLuaFileSetAppends(LuaHost*, lua_State* L) {
    const std::string script = recorded_path_arg(L, 1, "ModLuaFileSetAppends");
    std::vector<std::string> files;
    // Anything but a table counts as an empty list, so a call with the script path alone replaces
    // its appends with none.
    if (lua_istable(L, 2)) {
        // Reads up to the first nil: a table with slots 1 and 3 filled yields only slot 1.
        for (int i = 1;; ++i) {
            lua_rawgeti(L, 2, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            std::string file = lua_string_arg_or(L, -1, "");
            // The text is already copied into file. Without this pop each element would leave a
            // slot on the Lua stack.
            lua_pop(L, 1);
            // A refused element leaves the old list in place.
            if (!is_data_or_mods_path(file)) raise_path_refused(L, "ModLuaFileSetAppends", file);
            files.push_back(std::move(file));
        }
    }
    set_mod_lua_file_appends(script, std::move(files));
    return 0;
}

int api_ModMaterialsFileAdd(LuaHost*, lua_State* L) {
    std::string path = recorded_path_arg(L, 1, "ModMaterialsFileAdd");
    auto& g = material_files();
    std::lock_guard guard(g.lock);
    // Repeated paths are kept, in the order of the calls.
    g.value.push_back(std::move(path));
    return 0;
}

int api_ModMaterialFilesGet(LuaHost*, lua_State* L) {
    // The game's own file leads the list here but is not in the store, so mod_material_files()
    // returns only what mods added.
    std::vector<std::string> files{"data/materials.xml"};
    const std::vector<std::string> added = mod_material_files();
    files.insert(files.end(), added.begin(), added.end());
    push_string_list(L, files);
    return 1;
}

int api_ModGetAPIVersion(LuaHost*, lua_State* L) {
    lua_pushnumber(L, 1);
    return 1;
}

int api_ModGetActiveModIDs(LuaHost*, lua_State* L) {
    push_string_list(L, active_mod_list());
    return 1;
}

int api_ModIsEnabled(LuaHost*, lua_State* L) {
    const std::string name = lua_string_arg_or(L, 1, "");
    const std::vector<std::string> mods = active_mod_list();
    // The name must match an entry exactly, upper and lower case included.
    lua_pushboolean(L, std::find(mods.begin(), mods.end(), name) != mods.end());
    return 1;
}

}  // namespace kr

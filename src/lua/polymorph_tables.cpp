/*
 * Sorts the archive's animal files into two lists by file name, then lets scripts read, replace,
 * extend or prune them. Each entry point takes the lock and runs build_locked before it touches a
 * list, so the archive's entries are in place before a script's change and are never added after
 * it. Since the lists are shared, a change made through one host is seen by the others.
 */
#include "lua/polymorph_tables.h"

#include <lua.hpp>

#include <algorithm>
#include <mutex>
#include <string_view>

#include "data/wak.h"
#include "lua/api_args.h"
#include "lua/lua_host.h"
#include "lua/mod_files.h"

namespace kr {

namespace {

struct PolymorphTables {
    std::mutex lock;
    bool built = false;
    std::vector<std::string> common;
    std::vector<std::string> rare;

    std::vector<std::string>& list(bool is_rare) { return is_rare ? rare : common; }
};

PolymorphTables& tables() {
    static PolymorphTables t;
    return t;
}

constexpr std::string_view kAnimalsFolder = "data/entities/animals/";
constexpr std::string_view kExcluded[] = {"pebble",     "_test_walk", "_physics",  "boss_dragon",    "miner_santa",
                                          "wand_ghost", "ghost",      "darkghost", "ethereal_being", "nibbana"};
constexpr std::string_view kRare[] = {"boss_dragon",     "miner_santa", "wand_ghost",     "chest_leggy",
                                      "ultimate_killer", "necrobot",    "necrobot_super", "friend"};

template <size_t N>
bool contains_any(std::string_view name, const std::string_view (&texts)[N]) {
    return std::any_of(std::begin(texts), std::end(texts),
                       [&](std::string_view t) { return name.find(t) != std::string_view::npos; });
}

// Builds both lists on first use; the caller holds the lock.
void build_locked(PolymorphTables& t, const Wak& archive) {
    if (t.built) return;
    t.built = true;
    for (const WakEntry& e : archive.entries) {
        const std::string_view path = e.path;
        if (!path.starts_with(kAnimalsFolder) || !path.ends_with(".xml")) continue;
        const std::string_view name = path.substr(kAnimalsFolder.size());
        // A path such as data/entities/animals/cave/bat.xml leaves cave/bat.xml and is skipped, so
        // only files directly in the folder count.
        if (name.find('/') != std::string_view::npos) continue;
        // The rare test comes first because some names stand in both arrays: wand_ghost.xml
        // contains the excluded texts wand_ghost and ghost, yet lands in the rare list.
        if (contains_any(name, kRare))
            t.rare.push_back(e.path);
        else if (!contains_any(name, kExcluded))
            t.common.push_back(e.path);
    }
}

}  // namespace

void build_polymorph_tables(const Wak& archive) {
    PolymorphTables& t = tables();
    std::lock_guard guard(t.lock);
    build_locked(t, archive);
}

std::vector<std::string> polymorph_table(const Wak& archive, bool rare) {
    PolymorphTables& t = tables();
    std::lock_guard guard(t.lock);
    build_locked(t, archive);
    return t.list(rare);
}

int api_PolymorphTableGet(LuaHost* host, lua_State* L) {
    push_string_list(L, polymorph_table(*host->wak, lua_toboolean(L, 1)));
    return 1;
}

int api_PolymorphTableSet(LuaHost* host, lua_State* L) {
    std::vector<std::string> list;
    if (lua_istable(L, 1)) {
        // Reading stops at the first nil, so {"a", nil, "b"} gives one path; an argument that is
        // no table gives an empty list.
        for (int i = 1;; ++i) {
            lua_rawgeti(L, 1, i);
            const bool end = lua_isnil(L, -1);
            if (!end) list.push_back(lua_string_arg_or(L, -1, ""));  // a number as its text, else ""
            lua_pop(L, 1);
            if (end) break;
        }
    }
    PolymorphTables& t = tables();
    std::lock_guard guard(t.lock);
    // Without this, the next call would build and append the archive's paths to the list just set.
    build_locked(t, *host->wak);
    t.list(lua_toboolean(L, 2)) = std::move(list);
    return 0;
}

int api_PolymorphTableAddEntity(LuaHost* host, lua_State* L) {
    std::string path = lua_string_arg_or(L, 1, "");
    const bool rare = lua_toboolean(L, 2), only_one = lua_bool_arg_or(L, 3, true);
    PolymorphTables& t = tables();
    std::lock_guard guard(t.lock);
    build_locked(t, *host->wak);
    std::vector<std::string>& list = t.list(rare);
    // The duplicate check covers the chosen list alone, so a path may stand in both.
    if (!only_one || std::find(list.begin(), list.end(), path) == list.end()) list.push_back(std::move(path));
    return 0;
}

int api_PolymorphTableRemoveEntity(LuaHost* host, lua_State* L) {
    const std::string path = lua_string_arg_or(L, 1, "");
    const bool from_common = lua_bool_arg_or(L, 2, true), from_rare = lua_bool_arg_or(L, 3, true);
    PolymorphTables& t = tables();
    std::lock_guard guard(t.lock);
    build_locked(t, *host->wak);
    // std::erase removes every copy, including those added with only_one false.
    if (from_common) std::erase(t.common, path);
    if (from_rare) std::erase(t.rare, path);
    return 0;
}

}  // namespace kr

/*
 * Answers script queries about materials from the briefs that the host's hook supplies. The lists
 * by kind call the hook anew each time, while the tag functions go through material_brief_at and
 * its process-wide cache. The two can therefore differ if the hook's answer changes after the
 * cache is filled.
 */
#include "lua/material_lists.h"

#include <lua.hpp>

#include <mutex>

#include "lua/api_args.h"
#include "lua/mod_files.h"

namespace kr {

namespace {

struct BriefCache {
    std::mutex lock;
    std::vector<LuaHost::MaterialBrief> briefs;
};

BriefCache& brief_cache() {
    static BriefCache cache;
    return cache;
}

int push_all_of_kind(LuaHost* host, lua_State* L, int kind) {
    std::vector<std::string> names;
    if (host->material_briefs) {
        // With the default values, static materials are listed and particle-only ones are left
        // out.
        const bool with_static = lua_bool_arg_or(L, 1, true), with_particles = lua_bool_arg_or(L, 2, false);
        for (const LuaHost::MaterialBrief& b : host->material_briefs())
            if (b.kind == kind && (with_static || !b.is_static) && (with_particles || !b.particle_only))
                names.push_back(b.name);
    }
    // A host without the hook still gives the script an empty table, not nil.
    push_string_list(L, names);
    return 1;
}

}  // namespace

// Only the first character is tested: "fire" becomes "[fire]", but "[fire" stays without its
// closing bracket.
std::string bracket_tag(const std::string& text) {
    if (!text.empty() && text.front() == '[') return text;
    return "[" + text + "]";
}

std::optional<LuaHost::MaterialBrief> material_brief_at(LuaHost& host, int index) {
    BriefCache& cache = brief_cache();
    // Held while the hook runs, so the hook must not come back into this function: std::mutex is
    // not recursive. An empty answer leaves the cache empty, and the next call asks again.
    std::lock_guard guard(cache.lock);
    // The hook runs under the lock, so that only one host fills the cache.
    if (cache.briefs.empty() && host.material_briefs) cache.briefs = host.material_briefs();
    if (index < 0 || size_t(index) >= cache.briefs.size()) return std::nullopt;
    // Returned as a copy, which the caller can use after the lock is released.
    return cache.briefs[size_t(index)];
}

int api_CellFactory_GetAllLiquids(LuaHost* host, lua_State* L) { return push_all_of_kind(host, L, 0); }
int api_CellFactory_GetAllSands(LuaHost* host, lua_State* L) { return push_all_of_kind(host, L, 1); }
int api_CellFactory_GetAllGases(LuaHost* host, lua_State* L) { return push_all_of_kind(host, L, 2); }
int api_CellFactory_GetAllFires(LuaHost* host, lua_State* L) { return push_all_of_kind(host, L, 3); }
int api_CellFactory_GetAllSolids(LuaHost* host, lua_State* L) { return push_all_of_kind(host, L, 4); }

int api_CellFactory_GetTags(LuaHost* host, lua_State* L) {
    std::vector<std::string> tags;
    if (const auto brief = material_brief_at(*host, lua_int_arg_or(L, 1, 0)))
        for (const std::string& t : brief->tags) tags.push_back(bracket_tag(t));
    push_string_list(L, tags);
    return 1;
}

int api_CellFactory_HasTag(LuaHost* host, lua_State* L) {
    bool found = false;
    if (const auto brief = material_brief_at(*host, lua_int_arg_or(L, 1, 0))) {
        const std::string wanted = bracket_tag(lua_string_arg_or(L, 2, ""));
        // Both sides are bracketed before they are compared, so "fire" and "[fire]" match
        // whichever side has the brackets.
        for (const std::string& t : brief->tags) found = found || bracket_tag(t) == wanted;
    }
    lua_pushboolean(L, found);
    return 1;
}

}  // namespace kr

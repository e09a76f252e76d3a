#pragma once
// Material lists for scripts: the materials of a kind and the tags of one
// material, from the hosts' material briefs. The tag functions read a
// process-wide brief cache (behind its own lock) filled once from the first
// host that has the hook.
//
// Lua names: CellFactory_GetAllLiquids, CellFactory_GetAllSands,
// CellFactory_GetAllGases, CellFactory_GetAllFires, CellFactory_GetAllSolids,
// CellFactory_GetTags, CellFactory_HasTag.
#include <optional>
#include <string>

#include "lua/lua_host.h"

struct lua_State;

namespace kr {

// "[x]" stays; anything else, "" too, becomes "[" + text + "]".
std::string bracket_tag(const std::string& text);
// The cached brief of a material index, filling the cache from the host's hook first.
std::optional<LuaHost::MaterialBrief> material_brief_at(LuaHost& host, int index);

int api_CellFactory_GetAllLiquids(LuaHost* host, lua_State* L);
int api_CellFactory_GetAllSands(LuaHost* host, lua_State* L);
int api_CellFactory_GetAllGases(LuaHost* host, lua_State* L);
int api_CellFactory_GetAllFires(LuaHost* host, lua_State* L);
int api_CellFactory_GetAllSolids(LuaHost* host, lua_State* L);
int api_CellFactory_GetTags(LuaHost* host, lua_State* L);
int api_CellFactory_HasTag(LuaHost* host, lua_State* L);

}  // namespace kr

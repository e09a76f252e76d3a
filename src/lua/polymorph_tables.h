#pragma once
// The two process-wide lists of creature files that polymorphing draws from,
// the common and the rare one, built once from the archive's animal files and
// changed by scripts. Both lists and their built flag sit behind one lock.
//
// Lua names: PolymorphTableGet, PolymorphTableSet, PolymorphTableAddEntity,
// PolymorphTableRemoveEntity.
#include <string>
#include <vector>

struct lua_State;

namespace kr {

class LuaHost;
class Wak;

// Fills both lists from the archive's table of contents, once per process.
void build_polymorph_tables(const Wak& archive);
// A copy of the chosen list, built first.
std::vector<std::string> polymorph_table(const Wak& archive, bool rare);

int api_PolymorphTableGet(LuaHost* host, lua_State* L);
int api_PolymorphTableSet(LuaHost* host, lua_State* L);
int api_PolymorphTableAddEntity(LuaHost* host, lua_State* L);
int api_PolymorphTableRemoveEntity(LuaHost* host, lua_State* L);

}  // namespace kr

#pragma once
// The run-statistics body that the core family binds as StatsResetBiome and
// the game family as StatsBiomeReset.
struct lua_State;

namespace kr {

class LuaHost;

// The biome period's base becomes an exact copy of the run statistics.
int api_StatsResetBiome(LuaHost* host, lua_State* L);

}  // namespace kr

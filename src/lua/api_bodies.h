/*
 * Declares the C++ bodies behind the core script functions, in the one shape that api_trampoline
 * calls. A body gets the host it acts for and the Lua state holding the script's arguments, pushes
 * its results on that state's stack, and returns how many it pushed. Declaring a body here does
 * not make it visible to scripts; a binding table has to pair it with a listed name.
 */
#pragma once
// Bodies of the core family of the engine API.
struct lua_State;

namespace kr {

// Only pointers to it appear below, so includers need not pull in the host's header.
class LuaHost;

int api_print(LuaHost* host, lua_State* L);

int api_SetRandomSeed(LuaHost* host, lua_State* L);
int api_SetWorldSeed(LuaHost* host, lua_State* L);
int api_GetWorldSeed(LuaHost* host, lua_State* L);
int api_Random(LuaHost* host, lua_State* L);
int api_Randomf(LuaHost* host, lua_State* L);
int api_ProceduralRandom(LuaHost* host, lua_State* L);
int api_ProceduralRandomf(LuaHost* host, lua_State* L);
int api_ProceduralRandomi(LuaHost* host, lua_State* L);
int api_RandomDistribution(LuaHost* host, lua_State* L);
int api_RandomDistributionf(LuaHost* host, lua_State* L);

int api_GetRandomAction(LuaHost* host, lua_State* L);
int api_GetRandomActionWithType(LuaHost* host, lua_State* L);

int api_RegisterSpawnFunction(LuaHost* host, lua_State* L);
int api_LoadPixelScene(LuaHost* host, lua_State* L);
int api_LoadBackgroundSprite(LuaHost* host, lua_State* L);
int api_GameHasFlagRun(LuaHost* host, lua_State* L);
int api_GameAddFlagRun(LuaHost* host, lua_State* L);
int api_GameRemoveFlagRun(LuaHost* host, lua_State* L);
// No script name matches this one, so a binding pairs it explicitly with a listed name.
int api_constant_false(LuaHost* host, lua_State* L);
int api_StatsGetValue(LuaHost* host, lua_State* L);
int api_StatsBiomeGetValue(LuaHost* host, lua_State* L);
int api_StatsResetBiome(LuaHost* host, lua_State* L);
int api_GlobalsGetValue(LuaHost* host, lua_State* L);
int api_GlobalsSetValue(LuaHost* host, lua_State* L);
int api_BiomeMapGetSize(LuaHost* host, lua_State* L);
int api_BiomeMapGetVerticalPositionInsideBiome(LuaHost* host, lua_State* L);
int api_GetParallelWorldPosition(LuaHost* host, lua_State* L);
int api_Raytrace(LuaHost* host, lua_State* L);
int api_GameGetDateAndTimeLocal(LuaHost* host, lua_State* L);
int api_CellFactory_GetType(LuaHost* host, lua_State* L);
int api_CellFactory_GetName(LuaHost* host, lua_State* L);
int api_CellFactory_GetUIName(LuaHost* host, lua_State* L);

}  // namespace kr

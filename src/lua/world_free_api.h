#pragma once
// The mod family's functions that need no entity world and no store of
// another topic: session numbers, dates and times, herds, print_error and the
// names the game's scripts call that have nothing to do here.
//
// Lua names: UnlockItem, SessionNumbersGetValue, SessionNumbersSetValue,
// SessionNumbersSave, GameGetDateAndTimeUTC, GameGetRealWorldTimeSinceStarted,
// GetDailyPracticeRunSeed, DebugBiomeMapGetFilename, StringToHerdId,
// HerdIdToString, GetHerdRelation, print_error, RegisterPerk (=
// GameRegisterStatusEffect = RegisterStreamingEvent),
// StreamingGetConnectedChannelName (= StreamingGetRandomViewerName),
// StreamingGetVotingCycleDurationFrames, and the empty body of EntitySave and
// its sharers.
#include <chrono>
#include <functional>

struct lua_State;

namespace kr {

class LuaHost;

// The calendar clock the UTC date functions read; empty means the system
// clock. Tests put a fixed day here.
using CalendarClock = std::function<std::chrono::system_clock::time_point()>;
void set_calendar_clock(CalendarClock clock);

int api_SessionNumbersGetValue(LuaHost* host, lua_State* L);
int api_SessionNumbersSetValue(LuaHost* host, lua_State* L);
int api_GameGetDateAndTimeUTC(LuaHost* host, lua_State* L);
int api_GameGetRealWorldTimeSinceStarted(LuaHost* host, lua_State* L);
int api_GetDailyPracticeRunSeed(LuaHost* host, lua_State* L);
int api_DebugBiomeMapGetFilename(LuaHost* host, lua_State* L);
int api_StringToHerdId(LuaHost* host, lua_State* L);
int api_HerdIdToString(LuaHost* host, lua_State* L);
int api_GetHerdRelation(LuaHost* host, lua_State* L);
int api_print_error(LuaHost* host, lua_State* L);
int api_RegisterPerk(LuaHost* host, lua_State* L);
int api_push_empty_string(LuaHost* host, lua_State* L);
int api_push_zero(LuaHost* host, lua_State* L);
// Accepts any arguments and does nothing (EntitySave, UnlockItem, SessionNumbersSave,
// ModRegisterAudioEventMappings, ...).
int api_nothing(LuaHost* host, lua_State* L);

}  // namespace kr

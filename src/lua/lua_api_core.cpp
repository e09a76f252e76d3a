// The core family's bodies that need no entity world: print, run flags and
// globals, statistics, spawn-function and pixel-scene records, biome-map facts,
// ray casts and material lookups through the host's hooks, the local time; and
// the family's binding table, which also holds the script-loading and spell-
// action bodies.
#include <cmath>
#include <cstdio>
#include <ctime>

#include <lua.hpp>

#include "lua/api_actions.h"
#include "lua/api_args.h"
#include "lua/lua_api_tables.h"
#include "lua/lua_host.h"
#include "lua/lua_switches.h"
#include "lua/script_loading.h"
#include "lua/shared_state.h"
#include "lua/stats_api.h"

namespace kr {

namespace {

// Gives the bodies below one fallback, the empty string, so none of them has to check the argument
// count first.
std::string string_arg(lua_State* L, int index) { return lua_string_arg_or(L, index, std::string()); }
double number_arg(lua_State* L, int index) { return lua_number_arg_or(L, index, 0.0); }

// Picks the process-wide set when one is installed, else the host's own. It takes no lock and
// returns a reference, so shared_flag and set_run_flag hold shared_state_mutex for as long as they
// use it.
std::set<std::string>& flag_set(LuaHost* host) { return shared_run_flags ? *shared_run_flags : host->run_state.flags; }
// Same choice for globals; the getter and setter hold shared_state_mutex while they touch the
// returned map.
std::map<std::string, std::string>& globals_map(LuaHost* host) {
    return shared_globals ? *shared_globals : host->run_state.globals;
}

// Locks for the lookup alone and hands back a bool, so nothing points into the set once the lock
// is released.
bool shared_flag(LuaHost* host, const std::string& flag) {
    std::lock_guard lock(shared_state_mutex());
    return flag_set(host).count(flag) != 0;
}

// Kind 3 serves pixel scenes and background sprites alike; a sprite leaves file2 and file3 empty.
void record_scene(LuaHost* host, std::string file, std::string file2, std::string file3, double x, double y) {
    SpawnRecord r;
    r.kind = 3;
    r.file = std::move(file);
    r.file2 = std::move(file2);
    r.file3 = std::move(file3);
    r.x = x;
    r.y = y;
    host->record_spawn(std::move(r));
}

// Joins the arguments with tabs into one line, which goes to print_log whatever the switch says
// and to standard output only with lua_print on. print(1, "a") logs "1", a tab and "a".
int api_print(LuaHost* host, lua_State* L) {
    const int n = lua_gettop(L);
    std::string line;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) line += '\t';
        // Fetched from _G for each argument, so a script's replacement of tostring takes effect
        // here. The call is unprotected: an error inside it leaves this body and unwinds to the
        // enclosing protected call.
        lua_getfield(L, LUA_GLOBALSINDEX, "tostring");
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (lua_type(L, -1) == LUA_TSTRING) {
            size_t len = 0;
            const char* s = lua_tolstring(L, -1, &len);
            line.append(s, len);
        }
        // Dropping the result brings the stack back to the n arguments before the next round; a
        // result that is not a string adds nothing to the line, though its tab stays.
        lua_pop(L, 1);
    }
    // Each line of the text under the prefix: no line of it reads as the engine's own.
    if (lua_switches().lua_print)
        for (size_t start = 0;;) {
            // For "a\nb" the first pass finds end 1 and prints one character, the second starts at
            // 2, finds no break and prints 3 - 2 = 1 character. A text ending in a break gives a
            // last, empty prefixed line.
            const size_t end = line.find('\n', start);
            std::printf("lua print: %.*s%c", int((end == std::string::npos ? line.size() : end) - start),
                        line.c_str() + start, '\n');
            if (end == std::string::npos) break;
            start = end + 1;
        }
    // Trimming in blocks keeps the costly shift of the log rare: at 1000 lines the oldest 500 go,
    // and the push below makes it 501.
    if (host->print_log.size() >= 1000) host->print_log.erase(host->print_log.begin(), host->print_log.begin() + 500);
    host->print_log.push_back(std::move(line));
    return 0;
}

int api_RegisterSpawnFunction(LuaHost* host, lua_State* L) {
    // Going through 64 bits and then keeping the low 32 makes both spellings of a colour one key:
    // 4294901760 (0xffff0000) and -65536 both give -65536. The host's default rows use the same
    // signed key, so registering such a colour replaces the default function.
    const int32_t colour = int32_t(uint32_t(uint64_t(trunc_to_i64(number_arg(L, 1)))));
    host->spawn_functions[colour] = string_arg(L, 2);
    return 0;
}

// The position sits in arguments 3 and 4, between the second and the third file name.
int api_LoadPixelScene(LuaHost* host, lua_State* L) {
    record_scene(host, string_arg(L, 1), string_arg(L, 2), string_arg(L, 5), number_arg(L, 3), number_arg(L, 4));
    return 0;
}

int api_LoadBackgroundSprite(LuaHost* host, lua_State* L) {
    record_scene(host, string_arg(L, 1), std::string(), std::string(), number_arg(L, 2), number_arg(L, 3));
    return 0;
}

// In a generation trial the host's own additions are asked first, then its removals, and only then
// the shared store. A flag set in the store but removed by the trial therefore reads as false here
// while the store still has it.
int api_GameHasFlagRun(LuaHost* host, lua_State* L) {
    const std::string flag = string_arg(L, 1);
    const RunState& run = host->run_state;
    bool has = false;
    if (run.local && run.flags.count(flag))
        has = true;
    else if (run.local && run.removed.count(flag))
        has = false;
    else
        has = shared_flag(host, flag);
    lua_pushboolean(L, has ? 1 : 0);
    return 1;
}

// Adds or removes a run flag: in a generation trial in the host alone, else in
// the store the host reads.
void set_run_flag(LuaHost* host, const std::string& flag, bool on) {
    RunState& run = host->run_state;
    if (run.local) {
        std::set<std::string>& to = on ? run.flags : run.removed;
        std::set<std::string>& from = on ? run.removed : run.flags;
        // Inserting into one set and erasing from the other keeps the flag in at most one of them,
        // so the last call in a trial wins.
        to.insert(flag);
        from.erase(flag);
        run.changed = true;
        return;
    }
    std::lock_guard lock(shared_state_mutex());
    if (on)
        flag_set(host).insert(flag);
    else
        flag_set(host).erase(flag);
}

int api_GameAddFlagRun(LuaHost* host, lua_State* L) {
    set_run_flag(host, string_arg(L, 1), true);
    return 0;
}

int api_GameRemoveFlagRun(LuaHost* host, lua_State* L) {
    set_run_flag(host, string_arg(L, 1), false);
    return 0;
}

// A statistic that has no entry yet reads as 0.
int api_StatsGetValue(LuaHost* host, lua_State* L) {
    auto it = host->run_stats.find(string_arg(L, 1));
    lua_pushnumber(L, it == host->run_stats.end() ? 0.0 : it->second);
    return 1;
}

// The value gained since api_StatsResetBiome last copied run_stats: 12 now against a base of 9
// gives 3. With no base entry the whole run value counts.
int api_StatsBiomeGetValue(LuaHost* host, lua_State* L) {
    const std::string name = string_arg(L, 1);
    auto now = host->run_stats.find(name);
    auto base = host->biome_stats_base.find(name);
    const double v = (now == host->run_stats.end() ? 0.0 : now->second) -
                     (base == host->biome_stats_base.end() ? 0.0 : base->second);
    lua_pushnumber(L, v);
    return 1;
}

// Looks in the trial's own globals first, then in the shared map, and falls back to argument 2.
// The push goes through a C string, so a value ends at its first zero byte.
int api_GlobalsGetValue(LuaHost* host, lua_State* L) {
    const std::string key = string_arg(L, 1);
    if (host->run_state.local) {
        auto it = host->run_state.globals.find(key);
        if (it != host->run_state.globals.end()) {
            lua_pushstring(L, it->second.c_str());
            return 1;
        }
    }
    std::string value;
    bool found = false;
    {
        // The value is copied out under the lock because another thread may change the entry
        // afterwards. The Lua calls, which can raise errors, come after the lock is released.
        std::lock_guard lock(shared_state_mutex());
        auto& map = globals_map(host);
        auto it = map.find(key);
        if (it != map.end()) {
            value = it->second;
            found = true;
        }
    }
    if (!found) value = string_arg(L, 2);
    lua_pushstring(L, value.c_str());
    return 1;
}

int api_GlobalsSetValue(LuaHost* host, lua_State* L) {
    const std::string key = string_arg(L, 1);
    std::string value = string_arg(L, 2);
    RunState& run = host->run_state;
    // With rfind started at 0 only a key that begins with the prefix matches, not one that
    // contains it further on.
    if (lua_switches().event_log && key.size() >= 7 && key.rfind("TEMPLE_", 0) == 0)
        std::printf("temple global %s = %s%s\n", key.c_str(), value.c_str(), run.local ? " (generation trial)" : "");
    // A trial writes to its own map without the lock, so other hosts see nothing of it.
    if (run.local) {
        run.globals[key] = std::move(value);
        run.changed = true;
        return 0;
    }
    std::lock_guard lock(shared_state_mutex());
    globals_map(host)[key] = std::move(value);
    return 0;
}

int api_BiomeMapGetSize(LuaHost* host, lua_State* L) {
    lua_pushnumber(L, host->biome_map_width);
    lua_pushnumber(L, host->biome_map_height);
    return 2;
}

int api_BiomeMapGetVerticalPositionInsideBiome(LuaHost* host, lua_State* L) {
    const double v =
        host->vertical_position_in_biome ? host->vertical_position_in_biome(number_arg(L, 1), number_arg(L, 2)) : 0.0;
    lua_pushnumber(L, v);
    return 1;
}

int api_GetParallelWorldPosition(LuaHost* host, lua_State* L) {
    // One map cell is 512 units wide and x = 0 lies in the middle of the map, hence the shift by
    // half a width. With 70 cells w is 35840: x = 0 gives world 0, x = 17920 gives 1 and x =
    // -17921 gives -1. The second result is fixed at 0.
    const double w = host->biome_map_width * 512.0;
    lua_pushnumber(L, std::floor((w * 0.5 + number_arg(L, 1)) / w));
    lua_pushnumber(L, 0);
    return 2;
}

int api_Raytrace(LuaHost* host, lua_State* L) {
    const double x0 = number_arg(L, 1), y0 = number_arg(L, 2);
    // The hit starts at the ray's end, so without a hook the script gets false and that end point.
    double hit_x = number_arg(L, 3), hit_y = number_arg(L, 4);
    const double x1 = hit_x, y1 = hit_y;
    const bool hit = host->raytrace ? host->raytrace(x0, y0, x1, y1, hit_x, hit_y) : false;
    lua_pushboolean(L, hit ? 1 : 0);
    lua_pushnumber(L, hit_x);
    lua_pushnumber(L, hit_y);
    return 3;
}

int api_GameGetDateAndTimeLocal(LuaHost*, lua_State* L) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // tm_year counts from 1900 and tm_mon from 0, so both are shifted; the script gets year,
    // month, day, hour, minute and second in this order.
    for (int v : {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec}) lua_pushnumber(L, v);
    return 6;
}

int api_CellFactory_GetType(LuaHost* host, lua_State* L) {
    const std::string name = luaL_optstring(L, 1, "");
    // Without the hook the call is counted in stub_calls and returns no value, which a script's
    // assignment reads as nil.
    if (!host->material_index) {
        ++host->stub_calls["CellFactory_GetType"];
        return 0;
    }
    lua_pushnumber(L, host->material_index(name));
    return 1;
}

// Like the type lookup, returns no value while the hook is unset; a fractional id is cut to an
// integer first.
int api_CellFactory_GetName(LuaHost* host, lua_State* L) {
    if (!host->material_name) {
        ++host->stub_calls["CellFactory_GetName"];
        return 0;
    }
    const std::string name = host->material_name(trunc_to_i32(number_arg(L, 1)));
    lua_pushstring(L, name.c_str());
    return 1;
}

int api_CellFactory_GetUIName(LuaHost* host, lua_State* L) {
    if (!host->material_ui_name) {
        ++host->stub_calls["CellFactory_GetUIName"];
        // Unlike the two lookups above, a missing hook still yields a string here, so a script can
        // concatenate the result.
        lua_pushstring(L, "");
        return 1;
    }
    const std::string name = host->material_ui_name(trunc_to_i32(number_arg(L, 1)));
    lua_pushstring(L, name.c_str());
    return 1;
}

}  // namespace

// Copies the whole statistics map, so each biome value reads 0 right after it. It stands outside
// the unnamed namespace and can be called from other sources.
int api_StatsResetBiome(LuaHost* host, lua_State*) {
    host->biome_stats_base = host->run_stats;
    return 0;
}

std::span<const ApiBinding> core_api() {
    // Static because the returned span points into it. Some names share a body: dofile with
    // dofile_always, and the three ray casts, which the hook therefore cannot tell apart.
    static constexpr ApiBinding kBindings[] = {
        {"dofile", api_dofile},
        {"dofile_once", api_dofile_once},
        {"dofile_always", api_dofile},
        {"print", api_print},
        {"GetRandomAction", api_GetRandomAction},
        {"GetRandomActionWithType", api_GetRandomActionWithType},
        {"RegisterSpawnFunction", api_RegisterSpawnFunction},
        {"LoadPixelScene", api_LoadPixelScene},
        {"LoadBackgroundSprite", api_LoadBackgroundSprite},
        {"GameHasFlagRun", api_GameHasFlagRun},
        {"GameAddFlagRun", api_GameAddFlagRun},
        {"GameRemoveFlagRun", api_GameRemoveFlagRun},
        {"GameIsModeFullyDeterministic", lua_push_false},
        {"StatsGetValue", api_StatsGetValue},
        {"StatsBiomeGetValue", api_StatsBiomeGetValue},
        {"StatsResetBiome", api_StatsResetBiome},
        {"GlobalsGetValue", api_GlobalsGetValue},
        {"GlobalsSetValue", api_GlobalsSetValue},
        {"GameGetIsGamepadConnected", lua_push_false},
        {"BiomeMapGetSize", api_BiomeMapGetSize},
        {"BiomeMapGetVerticalPositionInsideBiome", api_BiomeMapGetVerticalPositionInsideBiome},
        {"GetParallelWorldPosition", api_GetParallelWorldPosition},
        {"RaytracePlatforms", api_Raytrace},
        {"RaytraceSurfaces", api_Raytrace},
        {"Raytrace", api_Raytrace},
        {"GameGetDateAndTimeLocal", api_GameGetDateAndTimeLocal},
        {"CellFactory_GetType", api_CellFactory_GetType},
        {"CellFactory_GetName", api_CellFactory_GetName},
        {"CellFactory_GetUIName", api_CellFactory_GetUIName},
    };
    return kBindings;
}

}  // namespace kr

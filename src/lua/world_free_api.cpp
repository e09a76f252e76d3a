/*
 * Answers calls from Lua that need no entity: a function reads its arguments from the Lua stack,
 * pushes its results there and returns how many it pushed. Named session values and the
 * replaceable calendar clock are process-wide, each behind its own mutex, so separate Lua states
 * share them. The date functions take their time through one helper, which asks the replaced clock
 * first. The herd functions load the genome relations from the host's wak before they look
 * anything up.
 */
#include "lua/world_free_api.h"

#include <lua.hpp>

#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <string>

#include "lua/api_args.h"
#include "lua/genome_relations.h"
#include "lua/lua_host.h"
#include "lua/mod_settings.h"

namespace kr {

namespace {

// Values are kept as text, so Lua gets a string back even where a number was stored.
struct SessionNumbers {
    std::mutex lock;
    std::map<std::string, std::string> values;
};

SessionNumbers& session_numbers() {
    static SessionNumbers store;
    return store;
}

struct ClockSlot {
    std::mutex lock;
    CalendarClock clock;
};

ClockSlot& clock_slot() {
    static ClockSlot slot;
    return slot;
}

// The calendar time now, in UTC.
std::tm utc_now() {
    std::chrono::system_clock::time_point now;
    {
        // The clock runs while the slot's lock is held, so a clock that called set_calendar_clock
        // would deadlock.
        ClockSlot& slot = clock_slot();
        std::lock_guard guard(slot.lock);
        now = slot.clock ? slot.clock() : std::chrono::system_clock::now();
    }
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm out{};
    gmtime_r(&t, &out);
    return out;
}

// Passes the length, so zero bytes inside the text survive.
int push_string(lua_State* L, const std::string& text) {
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

}  // namespace

void set_calendar_clock(CalendarClock clock) {
    ClockSlot& slot = clock_slot();
    std::lock_guard guard(slot.lock);
    slot.clock = std::move(clock);
}

int api_SessionNumbersGetValue(LuaHost*, lua_State* L) {
    const std::string name = lua_string_arg_or(L, 1, "");
    // A name that was never set reads as "0", not nil.
    std::string value = "0";
    {
        // The value is copied under the lock and pushed after its release, because a Lua push can
        // raise an error.
        SessionNumbers& s = session_numbers();
        std::lock_guard guard(s.lock);
        if (auto it = s.values.find(name); it != s.values.end()) value = it->second;
    }
    return push_string(L, value);
}

int api_SessionNumbersSetValue(LuaHost*, lua_State* L) {
    const std::string name = lua_string_arg_or(L, 1, "");
    std::string value = setting_value_text(L, 2);
    SessionNumbers& s = session_numbers();
    std::lock_guard guard(s.lock);
    s.values[name] = std::move(value);
    return 0;
}

int api_GameGetDateAndTimeUTC(LuaHost*, lua_State* L) {
    const std::tm t = utc_now();
    // tm_year counts from 1900 and tm_mon from 0: 126 and 2 come out as 2026 and 3.
    for (int v : {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec}) lua_pushnumber(L, v);
    return 6;
}

// Counts from the first call, which therefore gives nearly 0. The steady clock keeps changes of
// the system time out of it.
int api_GameGetRealWorldTimeSinceStarted(LuaHost*, lua_State* L) {
    // A function-local static starts once, even when two threads call first.
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    lua_pushnumber(L, double(ns.count()) / 1000000000.0);
    return 1;
}

int api_GetDailyPracticeRunSeed(LuaHost*, lua_State* L) {
    const std::tm t = utc_now();
    // The date's digits in one number: 7 March 2026 gives 20260000 + 300 + 7 = 20260307.
    lua_pushnumber(L, double(t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday);
    return 1;
}

int api_DebugBiomeMapGetFilename(LuaHost*, lua_State* L) {
    lua_pushliteral(L, "data/biome_impl/biome_map.png");
    return 1;
}

int api_StringToHerdId(LuaHost* host, lua_State* L) {
    load_genome_relations(*host->wak);
    lua_pushnumber(L, herd_id_from_name(lua_string_arg_or(L, 1, "")));
    return 1;
}

int api_HerdIdToString(LuaHost* host, lua_State* L) {
    load_genome_relations(*host->wak);
    return push_string(L, herd_name_from_id(lua_int_arg_or(L, 1, 0)));
}

int api_GetHerdRelation(LuaHost* host, lua_State* L) {
    load_genome_relations(*host->wak);
    lua_pushnumber(L, herd_relation(lua_int_arg_or(L, 1, 0), lua_int_arg_or(L, 2, 0)));
    return 1;
}

int api_print_error(LuaHost*, lua_State* L) {
    const int n = lua_gettop(L);
    std::string line = "lua print_error: ";
    for (int i = 1; i <= n; ++i) {
        if (i > 1) line += ' ';
        if (lua_type(L, i) == LUA_TSTRING || lua_type(L, i) == LUA_TNUMBER) {
            lua_pushvalue(L, i);  // a copy, so that a number argument stays a number
            size_t len = 0;
            const char* s = lua_tolstring(L, -1, &len);
            line.append(s, len);
            lua_pop(L, 1);
        } else {
            // Other types print as their type name, so a nil becomes "nil" and a table "table".
            line += lua_typename(L, lua_type(L, i));
        }
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    return 0;
}

int api_RegisterPerk(LuaHost* host, lua_State* L) {
    host->registered_files.push_back(lua_string_arg_or(L, 1, ""));
    return 0;
}

int api_push_empty_string(LuaHost*, lua_State* L) {
    lua_pushliteral(L, "");
    return 1;
}

int api_push_zero(LuaHost*, lua_State* L) {
    lua_pushnumber(L, 0);
    return 1;
}

int api_nothing(LuaHost*, lua_State*) { return 0; }

}  // namespace kr

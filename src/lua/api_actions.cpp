// Random spell actions by level, drawn from the game's own spell list.
#include "lua/api_actions.h"

#include <cstdlib>

#include <lua.hpp>

#include "lua/api_args.h"
#include "lua/lua_host.h"

namespace kr {

namespace {

constexpr const char* kActionsFile = "data/scripts/gun/gun_actions.lua";

// Reads one entry of the actions table and leaves the stack as it was. A type that is not a
// number, even a numeric string, becomes 0.
ActionRow read_row(lua_State* L, int table) {
    ActionRow row;
    row.id = table_field_text(L, table, "id");
    lua_getfield(L, table, "type");
    row.type = lua_type(L, -1) == LUA_TNUMBER ? trunc_to_i32(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    const std::vector<std::string> levels = split_string(table_field_text(L, table, "spawn_level"), ',');
    const std::vector<std::string> probabilities = split_string(table_field_text(L, table, "spawn_probability"), ',');
    // Levels and probabilities pair up by position, and a surplus on either side is dropped:
    // "0,1,2" with "1,0.5" gives level 0 weight 1 and level 1 weight 0.5. A level listed twice
    // keeps its last probability.
    for (size_t i = 0; i < levels.size() && i < probabilities.size(); ++i)
        row.level_probability[std::atoi(levels[i].c_str())] = std::atof(probabilities[i].c_str());
    return row;
}

double weight_at(const ActionRow& row, int32_t level) {
    auto it = row.level_probability.find(level);
    return it == row.level_probability.end() ? 0.0 : it->second;
}

int32_t int_arg(lua_State* L, int index) { return trunc_to_i32(lua_number_arg_or(L, index, 0.0)); }

// The unit value of a private generator seeded at the position.
double position_unit(int32_t seed, lua_State* L) {
    // The position is narrowed to single precision before seeding, so positions that round to the
    // same float give the same draw.
    const double x = double(float(lua_number_arg_or(L, 1, 0.0)));
    const double y = double(float(lua_number_arg_or(L, 2, 0.0)));
    double state = 0;
    procedural_seed(state, seed, x, y);
    return park_miller_next(state) / 2147483647.0;
}

}  // namespace

// Returns the host's rows, rereading them only when the length of the global table differs from
// rows_count; the length is the only sign of change it looks at. The reference points into the
// host, and a later call may refill the rows behind it.
const std::vector<ActionRow>& LuaHost::load_action_table() {
    const int top = lua_gettop(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "actions");
    if (!lua_istable(L, -1) && !actions.load_tried) {
        lua_pop(L, 1);
        // Set before the script runs, so a call from inside that script does not start it again.
        actions.load_tried = true;
        const std::string saved_env = env;
        // The script runs with env empty; the caller's value is put back afterwards.
        env.clear();
        if (once_keys.insert(kActionsFile).second) run_file(kActionsFile, nullptr);
        env = saved_env;
        lua_getfield(L, LUA_GLOBALSINDEX, "actions");
    }
    if (lua_istable(L, -1)) {
        const int table = lua_gettop(L);
        const int64_t n = int64_t(lua_objlen(L, table));
        // rows_count starts at -1, so even an empty table counts as a change the first time.
        if (n != actions.rows_count) {
            actions.rows.clear();
            for (int64_t i = 1; i <= n; ++i) {
                lua_rawgeti(L, table, int(i));
                actions.rows.push_back(read_row(L, lua_gettop(L)));
                lua_pop(L, 1);
            }
            actions.rows_count = n;
        }
    }
    // Drops whatever the paths above left on the stack, so the caller's arguments keep their
    // places.
    lua_settop(L, top);
    return actions.rows;
}

int api_GetRandomAction(LuaHost* host, lua_State* L) {
    const int32_t level = int_arg(L, 3);
    // The sum is taken unsigned, where overflow wraps; signed overflow would be undefined.
    const int32_t seed = int32_t(uint32_t(int_arg(L, 4)) + uint32_t(host->seed->world_seed));
    const std::vector<ActionRow>& rows = host->load_action_table();
    if (rows.empty()) return luaL_error(L, "GetRandomAction: global 'actions' is not loaded");
    double sum = 0;
    for (const ActionRow& r : rows) sum += weight_at(r, level);
    // The draw walks the weights until one covers what is left of t. Weights 1, 0, 3 and a unit of
    // 0.5 give t=2: the first leaves 1, the second is skipped, the third is chosen. Without the
    // skip, t=0 could pick a row of weight zero.
    double t = position_unit(seed, L) * sum;
    const ActionRow* choice = nullptr;
    for (const ActionRow& r : rows) {
        const double w = weight_at(r, level);
        if (w == 0) continue;
        if (w >= t) {
            choice = &r;
            break;
        }
        t -= w;
    }
    // Reached when no row has a weight at this level, or when rounding leaves t above the last
    // one. The first row is then used whatever its level.
    if (!choice) choice = &rows.front();
    lua_pushstring(L, choice->id.c_str());
    return 1;
}

int api_GetRandomActionWithType(LuaHost* host, lua_State* L) {
    const int32_t level = int_arg(L, 3);
    const int32_t type = int_arg(L, 4);
    const int32_t seed = int32_t(uint32_t(int_arg(L, 5)) + uint32_t(host->seed->world_seed));
    const std::vector<ActionRow>& rows = host->load_action_table();
    if (rows.empty()) return luaL_error(L, "GetRandomActionWithType: global 'actions' is not loaded");
    double sum = 0;
    for (const ActionRow& r : rows)
        if (r.type == type) sum += weight_at(r, level);
    // Kept apart from t because the fallback scan below reuses the same draw.
    const double u = position_unit(seed, L);
    double t = u * sum;
    const ActionRow* choice = nullptr;
    for (const ActionRow& r : rows) {
        if (r.type != type) continue;
        const double w = weight_at(r, level);
        if (w > 0 && w >= t) {
            choice = &r;
            break;
        }
        t -= w;
    }
    if (!choice) {
        const size_t count = rows.size();
        // Looks once round the list from a drawn start for a row of the type with a positive
        // weight. With 10 rows and u=0.25 it visits 2 to 9, then 0 and 1.
        const size_t start = size_t(uint32_t(u * double(count)));
        for (size_t i = 0; i < count && !choice; ++i) {
            const ActionRow& r = rows[(start + i) % count];
            if (r.type == type && weight_at(r, level) > 0) choice = &r;
        }
    }
    // No row of this type can appear at this level, so the first row is returned even if its type
    // differs.
    if (!choice) choice = &rows.front();
    lua_pushstring(L, choice->id.c_str());
    return 1;
}

}  // namespace kr

// The game family's world-cell functions: whether a box of the world is
// loaded, material conversion in a box and the everything-to-gold rule,
// switching the biome map for areas made later, and two debugging aids. They
// reach the engine only through the entity world's host hooks.
#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "entities/entity_api_tables.h"
#include "entities/entity_runtime.h"
#include "entities/host_runtime.h"
#include "entities/material_inventory.h"
#include "lua/api_args.h"
#include "lua/lua_host.h"

namespace kr {

namespace {

constexpr const char* kWorldState = "WorldStateComponent";
constexpr const char* kGoldRule = "EVERYTHING_TO_GOLD";
constexpr const char* kGoldField = "material_everything_to_gold";
constexpr const char* kStaticGoldField = "material_everything_to_gold_static";

int api_DoesWorldExistAt(LuaHost* host, lua_State* L) {
    const EntityHostHooks* hooks = hooks_of(host);
    const bool exists = hooks && hooks->window_contains &&
                        hooks->window_contains(lua_int_arg_or(L, 1, 0), lua_int_arg_or(L, 2, 0),
                                               lua_int_arg_or(L, 3, 0), lua_int_arg_or(L, 4, 0));
    lua_pushboolean(L, exists);
    return 1;
}

// A box of world cells, bounds [x0, x1) x [y0, y1), in 64 bits so that no edge of an int box overflows.
struct CellBox {
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

CellBox window_box(double x, double y) {
    return {int64_t(x), int64_t(y), int64_t(x) + kReadbackW, int64_t(y) + kReadbackH};
}

// The cells a conversion can change: those of the read-back (the only ones whose material it knows) and, for
// the cells it does not hold, those of the GPU window now (the only ones a cell write reaches). Empty before
// the first read-back, when no cell write does anything.
CellBox convertible_cells(const EntityHostHooks& hooks, EntityRuntime& world) {
    const CellReadback r = hooks.cell_readback ? hooks.cell_readback() : CellReadback{};
    if (r.cells.empty()) return {};
    CellBox box = window_box(r.origin_x, r.origin_y);
    double vx = 0, vy = 0, w = 0, h = 0;
    if (world.camera_bounds(vx, vy, w, h)) {
        const CellBox view = window_box(vx, vy);
        box = {std::min(box.x0, view.x0), std::min(box.y0, view.y0), std::max(box.x1, view.x1),
               std::max(box.y1, view.y1)};
    }
    return box;
}

int api_ConvertMaterialOnAreaInstantly(LuaHost* host, lua_State* L) {
    EntityRuntime* world = runtime_of(host);
    const EntityHostHooks* hooks = world ? &world->hooks : nullptr;
    if (!hooks || !hooks->cell_material_at || !hooks->set_cell) return 0;
    const int x = lua_int_arg_or(L, 1, 0), y = lua_int_arg_or(L, 2, 0);
    const int width = lua_int_arg_or(L, 3, 0), height = lua_int_arg_or(L, 4, 0);
    const int from = lua_int_arg_or(L, 5, 0), to = lua_int_arg_or(L, 6, 0);
    if (width <= 0 || height <= 0) return 0;
    // Cells outside the windows neither match nor change, so the walk keeps to them.
    const CellBox reach = convertible_cells(*hooks, *world);
    const int64_t r0 = std::max<int64_t>(y, reach.y0), r1 = std::min(int64_t(y) + height, reach.y1);
    const int64_t c0 = std::max<int64_t>(x, reach.x0), c1 = std::min(int64_t(x) + width, reach.x1);
    for (int64_t r = r0; r < r1; ++r)
        for (int64_t c = c0; c < c1; ++c)
            if (hooks->cell_material_at(int(c), int(r)) == from) hooks->set_cell(int(c), int(r), to);
    return 0;
}

// Every material inventory of the world becomes one entry of the target holding all it held.
void turn_inventories_into(EntityRuntime& world, const std::string& target) {
    for (int entity : world.entities_with_component("MaterialInventoryComponent"))
        for (int component : world.get_components(entity, "MaterialInventoryComponent", "", true)) {
            const MaterialCounts counts = read_material_counts(world, component);
            bool other = false;
            for (const MaterialCount& c : counts) other = other || c.material != target;
            if (other) write_material_counts(world, component, {{target, material_counts_total(counts)}});
        }
}

int api_ConvertEverythingToGold(LuaHost* host, lua_State* L) {
    EntityRuntime* world = runtime_of(host);
    if (!world || world->world_state_entity() == 0) return 0;
    const std::vector<int> states = world->get_components(world->world_state_entity(), kWorldState, "", true);
    ComponentRecord* state = states.empty() ? nullptr : world->find_component(states.front());
    if (!state) return 0;
    if (lua_gettop(L) >= 2) {
        // Both names are checked before either field changes.
        std::string names[2];
        for (int i = 0; i < 2; ++i) {
            const int type = lua_type(L, i + 1);
            if (type != LUA_TSTRING && type != LUA_TNUMBER) continue;
            names[i] = lua_tostring(L, i + 1);
            if (!host->material_index || host->material_index(names[i]) <= 0)
                return luaL_error(L, "ConvertEverythingToGold - couldn't find material: %s", names[i].c_str());
        }
        if (!names[0].empty()) state->fields[kGoldField] = names[0];
        if (!names[1].empty()) state->fields[kStaticGoldField] = names[1];
    }
    std::string& rule = state->fields[kGoldRule];
    if (rule == "1") return 0;
    rule = "1";
    const auto gold = state->fields.find(kGoldField);
    turn_inventories_into(*world, gold != state->fields.end() ? gold->second : std::string("gold"));
    return 0;
}

int api_BiomeMapLoad(LuaHost* host, lua_State* L) {
    const EntityHostHooks* hooks = hooks_of(host);
    if (!hooks || !hooks->load_biome_map) return 0;
    const int scenes_type = lua_type(L, 2);
    const std::string scenes = scenes_type == LUA_TSTRING || scenes_type == LUA_TNUMBER
                                   ? std::string(lua_tostring(L, 2))
                                   : std::string("data/biome/_pixel_scenes.xml");
    hooks->load_biome_map(lua_string_arg_or(L, 1, ""), scenes);
    return 0;
}

int api_DEBUG_GetMouseWorld(LuaHost* host, lua_State* L) {
    const EntityHostHooks* hooks = hooks_of(host);
    double x = 0, y = 0;
    if (hooks && hooks->mouse_world_pos) hooks->mouse_world_pos(x, y);
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    return 2;
}

int api_DEBUG_MARK(LuaHost* host, lua_State* L) {
    const EntityHostHooks* hooks = hooks_of(host);
    if (!hooks || !hooks->debug_mark) return 0;
    hooks->debug_mark(lua_number_arg_or(L, 1, 0), lua_number_arg_or(L, 2, 0), lua_string_arg_or(L, 3, ""),
                      lua_number_arg_or(L, 4, 1), lua_number_arg_or(L, 5, 0), lua_number_arg_or(L, 6, 0));
    return 0;
}

constexpr ApiBinding kWorldCellsApi[] = {
    {"DoesWorldExistAt", api_DoesWorldExistAt},
    {"ConvertMaterialOnAreaInstantly", api_ConvertMaterialOnAreaInstantly},
    {"ConvertEverythingToGold", api_ConvertEverythingToGold},
    {"BiomeMapLoad_KeepPlayer", api_BiomeMapLoad},
    {"BiomeMapLoad", api_BiomeMapLoad},
    {"DEBUG_GetMouseWorld", api_DEBUG_GetMouseWorld},
    {"DEBUG_MARK", api_DEBUG_MARK},
};

}  // namespace

std::span<const ApiBinding> world_cells_api() { return kWorldCellsApi; }

}  // namespace kr

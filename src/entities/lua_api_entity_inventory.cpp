// The entity family's functions that fill an entity's holdings: spell cards
// added to a wand, materials added to a material inventory; and the biome
// name at a world position.
#include <cmath>
#include <cstdio>

#include <lua.hpp>

#include "entities/entity_api_tables.h"
#include "entities/entity_switches.h"
#include "entities/material_inventory.h"
#include "lua/api_args.h"
#include "lua/entity_world.h"
#include "lua/lua_host.h"

namespace kr {

namespace {

int add_gun_action(LuaHost* host, lua_State* L) {
    const int wand = lua_int_arg_or(L, 1, 0);
    const std::string action = lua_string_arg_or(L, 2, std::string());
    if (entity_switches().wand_debug)
        std::printf("AddGunAction(%d, %s)%c", wand, lua_isstring(L, 2) ? action.c_str() : "<nil>", '\n');
    if (host->world) host->world->add_gun_action(wand, action, false);
    return 0;
}

int add_gun_action_permanent(LuaHost* host, lua_State* L) {
    if (host->world) host->world->add_gun_action(lua_int_arg_or(L, 1, 0), lua_string_arg_or(L, 2, std::string()), true);
    return 0;
}

int add_material_inventory_material(LuaHost* host, lua_State* L) {
    const double amount = lua_number_arg_or(L, 3, 0);
    // A non-finite amount would leave the entry without a count to write: it changes nothing.
    if (!host->world || !std::isfinite(amount)) return 0;
    const std::vector<int> inventories =
        host->world->get_components(lua_int_arg_or(L, 1, 0), "MaterialInventoryComponent", std::string(), true);
    if (inventories.empty()) return 0;
    MaterialCounts counts = read_material_counts(*host->world, inventories.front());
    add_material_count(counts, lua_string_arg_or(L, 2, std::string()), amount);
    write_material_counts(*host->world, inventories.front(), std::move(counts));
    return 0;
}

int biome_map_get_name(LuaHost* host, lua_State* L) {
    const std::string name =
        host->world ? host->world->biome_name_at(lua_tonumber(L, 1), lua_tonumber(L, 2)) : std::string("_EMPTY_");
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

constexpr ApiBinding kEntityInventoryApi[] = {
    {"AddGunAction", add_gun_action},
    {"AddGunActionPermanent", add_gun_action_permanent},
    {"AddMaterialInventoryMaterial", add_material_inventory_material},
    {"BiomeMapGetName", biome_map_get_name},
};

}  // namespace

std::span<const ApiBinding> entity_inventory_api() { return kEntityInventoryApi; }

}  // namespace kr

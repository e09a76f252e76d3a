// The game family's entity functions: the highest id, the nearest entity, an
// entity by name, worm attractors, hotspots, herd relations, the material
// damage of damage models, and the status, stain, conversion and sprite
// requests that go to the engine core through the entity world's host hooks.
// They use the host's world as the entity runtime it is; without one (or
// without the hook a request needs) each answers its default.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <lua.hpp>

#include "entities/entity_api_tables.h"
#include "entities/entity_runtime.h"
#include "entities/host_runtime.h"
#include "entities/lua_api_entity_queries.h"
#include "lua/api_args.h"
#include "lua/lua_host.h"

namespace kr {

namespace {

// Ids are taken from the counter next_entity_id, so the highest one is the value just below it: a
// counter at 5 answers 4. Whether that entity is still alive is not checked, and without a world
// the answer is 0.
int entities_get_max_id(LuaHost* host, lua_State* L) {
    EntityRuntime* rt = runtime_of(host);
    lua_pushnumber(L, rt ? rt->next_entity_id - 1 : 0);
    return 1;
}

// A linear scan over all entity records. Without a world the answer is nil, while a world with no
// candidate answers 0, so scripts have to tell the two apart.
int entity_get_closest(LuaHost* host, lua_State* L) {
    EntityRuntime* rt = runtime_of(host);
    if (!rt) {
        lua_pushnil(L);
        return 1;
    }
    const double x = lua_number_arg_or(L, 1, 0), y = lua_number_arg_or(L, 2, 0);
    int best = 0;
    double best_distance = 1e300;
    for (const auto& [id, e] : rt->entities) {
        // The map can hold records that are no longer alive, so they are filtered here. The world
        // state entity has a position like the others and would otherwise be able to win the
        // search.
        if (!e.alive || id == rt->world_state) continue;
        // The squared distance is enough for comparing and saves the root: a point 3 across and 4
        // down counts as 25, not 5.
        const double d = (e.y - y) * (e.y - y) + (e.x - x) * (e.x - x);
        // The strict comparison keeps the entity visited first when two are equally far away, and
        // a NaN distance never wins.
        if (d < best_distance) {
            best = id;
            best_distance = d;
        }
    }
    lua_pushnumber(L, best);
    return 1;
}

// The first live entity in the map's order whose name equals the argument exactly; later ones of
// the same name are not reached. 0 means no match or no world.
int entity_get_with_name(LuaHost* host, lua_State* L) {
    EntityRuntime* rt = runtime_of(host);
    int found = 0;
    if (rt) {
        const std::string name = lua_string_arg_or(L, 1, "");
        for (const auto& [id, e] : rt->entities)
            if (e.alive && e.name == name) {
                found = id;
                break;
            }
    }
    lua_pushnumber(L, found);
    return 1;
}

// Pushes nothing when there is no world or no matching hotspot, which a script sees as nil.
// Otherwise it answers two numbers, taken from the first matching hotspot alone even when several
// share the tag.
int entity_get_hotspot(LuaHost* host, lua_State* L) {
    EntityRuntime* rt = runtime_of(host);
    if (!rt) return 0;
    const int entity = lua_int_arg_or(L, 1, 0);
    const std::string tag = lua_string_arg_or(L, 2, "");
    const bool transformed = lua_toboolean(L, 3) != 0;
    const bool include_disabled = lua_toboolean(L, 4) != 0;
    const std::vector<int> hotspots = rt->get_components(entity, "HotspotComponent", tag, include_disabled);
    if (hotspots.empty()) return 0;
    const double ox = rt->component_number_or(hotspots.front(), "offset.x", 0);
    const double oy = rt->component_number_or(hotspots.front(), "offset.y", 0);
    // Without the third argument the offset is answered as stored, relative to the entity and
    // without its scale or rotation.
    if (!transformed) {
        lua_pushnumber(L, ox);
        lua_pushnumber(L, oy);
        return 2;
    }
    // These start as the identity transform, so whatever get_transform leaves unwritten has no
    // effect on the offset.
    double x = 0, y = 0, r = 0, sx = 1, sy = 1;
    rt->get_transform(entity, x, y, r, sx, sy);
    // The offset is scaled first, then rotated by r in radians, then moved to the entity's
    // position. With the entity at (100, 50), scale 2, a quarter turn and offset (10, 0), the
    // scaled offset (20, 0) turns into (0, 20) and the answer is (100, 70).
    lua_pushnumber(L, x + sx * ox * std::cos(r) - sy * oy * std::sin(r));
    lua_pushnumber(L, y + sx * ox * std::sin(r) + sy * oy * std::cos(r));
    return 2;
}

// The nearest entity with a worm attractor; the radius is that of the last
// enabled attractor of the nearest candidate that has one.
int closest_worm_attractor(LuaHost* host, lua_State* L, bool with_radius) {
    EntityRuntime* rt = runtime_of(host);
    if (!rt) return 0;
    const double x = lua_number_arg_or(L, 1, 0), y = lua_number_arg_or(L, 2, 0);
    int best = 0;
    double best_distance = 1e300, best_x = 0, best_y = 0, radius = 0;
    for (int id : rt->entities_with_component("WormAttractorComponent")) {
        const EntityRecord* e = rt->find_entity(id);
        if (!e) continue;
        const double d = (e->x - x) * (e->x - x) + (e->y - y) * (e->y - y);
        // Written as a negation so that a NaN distance is skipped along with ties and farther
        // entities.
        if (!(d < best_distance)) continue;
        best = id;
        best_distance = d;
        best_x = e->x;
        best_y = e->y;
        for (int c : rt->get_components(id, "WormAttractorComponent", "", false))
            radius = rt->component_number_or(c, "radius", 0);
    }
    // 0 serves as the marker for nothing found, and the script then gets no values at all rather
    // than zeros.
    if (best == 0) return 0;
    lua_pushnumber(L, best);
    lua_pushnumber(L, best_x);
    lua_pushnumber(L, best_y);
    if (!with_radius) return 3;
    lua_pushnumber(L, radius);
    return 4;
}

int entity_get_closest_worm_attractor(LuaHost* host, lua_State* L) { return closest_worm_attractor(host, L, false); }
// The same search over the same component as the attractor version; the only difference is the
// radius added as a fourth result.
int entity_get_closest_worm_detractor(LuaHost* host, lua_State* L) { return closest_worm_attractor(host, L, true); }

// A damage model keeps its materials and their amounts as two comma-separated lists matched by
// position. For each damage model of the entity, disabled ones included, both lists are split,
// changed at one position and joined again. Setting lava to 0.5 on "acid,lava" with "0.1,0.2"
// gives "0.1,0.5" and leaves the names as they were.
int entity_set_damage_from_material(LuaHost* host, lua_State* L) {
    EntityRuntime* rt = runtime_of(host);
    if (!rt) return 0;
    const int entity = lua_int_arg_or(L, 1, 0);
    const std::string material = lua_string_arg_or(L, 2, "");
    char damage[64];
    // The amount is stored as text, and %g keeps six significant digits: 0.123456789 becomes
    // 0.123457.
    std::snprintf(damage, sizeof damage, "%g", lua_number_arg_or(L, 3, 0));
    for (int c : rt->get_components(entity, "DamageModelComponent", "", true)) {
        std::vector<std::string> names = split_string(rt->component_text_or(c, "materials_that_damage", ""), ',');
        std::vector<std::string> amounts = split_string(rt->component_text_or(c, "materials_how_much_damage", ""), ',');
        // Brings the amounts to the length of the names, filling with "0" or cutting the surplus.
        // Without it amounts[i] could lie past the end, and an appended amount could land at
        // another position than its material.
        amounts.resize(names.size(), "0");
        size_t i = 0;
        while (i < names.size() && names[i] != material) ++i;
        // A known material has its amount replaced at its first position; an unknown one is
        // appended to both lists, so they grow together.
        if (i < names.size()) {
            amounts[i] = damage;
        } else {
            names.push_back(material);
            amounts.push_back(damage);
        }
        // Both lists are written back in the same pass, since a change to only one would shift
        // which amount belongs to which material.
        rt->set_component_value(c, "materials_that_damage", LVal::string(join_strings(names, ',')));
        rt->set_component_value(c, "materials_how_much_damage", LVal::string(join_strings(amounts, ',')));
    }
    return 0;
}

// The requests whose hook takes an entity, a material index and an amount.
using MaterialAmountHook = std::function<void(int entity, int material, double amount)> EntityHostHooks::*;

// The hook is a template parameter, so each instantiation is a plain function that fits the
// binding table without carrying extra state. An absent hook makes the request do nothing.
template <MaterialAmountHook hook>
int material_amount_request(LuaHost* host, lua_State* L) {
    EntityHostHooks* hooks = hooks_of(host);
    if (hooks && hooks->*hook)
        (hooks->*hook)(lua_int_arg_or(L, 1, 0), lua_int_arg_or(L, 2, 0), lua_number_arg_or(L, 3, 0));
    return 0;
}

// The status effect is passed on by its text name, unlike the material requests, which pass an
// index.
int entity_remove_ingestion_status_effect(LuaHost* host, lua_State* L) {
    EntityHostHooks* hooks = hooks_of(host);
    if (hooks && hooks->remove_ingestion_status)
        hooks->remove_ingestion_status(lua_int_arg_or(L, 1, 0), lua_string_arg_or(L, 2, ""));
    return 0;
}

int entity_remove_stain_status_effect(LuaHost* host, lua_State* L) {
    EntityHostHooks* hooks = hooks_of(host);
    if (hooks && hooks->remove_stain_status)
        hooks->remove_stain_status(lua_int_arg_or(L, 1, 0), lua_string_arg_or(L, 2, ""), lua_int_arg_or(L, 3, 0));
    return 0;
}

int entity_refresh_sprite(LuaHost* host, lua_State* L) {
    EntityHostHooks* hooks = hooks_of(host);
    if (hooks && hooks->refresh_sprite) hooks->refresh_sprite(lua_int_arg_or(L, 1, 0), lua_int_arg_or(L, 2, 0));
    return 0;
}

// The three flags are read with lua_toboolean, so leaving them out means false; the two trailing
// numbers default to 0.
int entity_convert_to_material(LuaHost* host, lua_State* L) {
    EntityHostHooks* hooks = hooks_of(host);
    if (hooks && hooks->convert_entity_to_material)
        hooks->convert_entity_to_material(lua_int_arg_or(L, 1, 0), lua_string_arg_or(L, 2, ""),
                                          lua_toboolean(L, 3) != 0, lua_toboolean(L, 4) != 0, lua_toboolean(L, 5) != 0,
                                          lua_number_arg_or(L, 6, 0), lua_number_arg_or(L, 7, 0));
    return 0;
}

constexpr ApiBinding kGameEntities[] = {
    {"EntityGetClosest", entity_get_closest},
    {"EntityGetWithName", entity_get_with_name},
    {"EntitiesGetMaxID", entities_get_max_id},
    {"EntityGetHerdRelationSafe", api_EntityGetHerdRelation},  // the same body as EntityGetHerdRelation
    {"EntityGetHotspot", entity_get_hotspot},
    {"EntityGetClosestWormAttractor", entity_get_closest_worm_attractor},
    {"EntityGetClosestWormDetractor", entity_get_closest_worm_detractor},
    {"EntitySetDamageFromMaterial", entity_set_damage_from_material},
    {"EntityIngestMaterial", material_amount_request<&EntityHostHooks::ingest_material>},
    {"EntityRemoveIngestionStatusEffect", entity_remove_ingestion_status_effect},
    {"EntityRemoveStainStatusEffect", entity_remove_stain_status_effect},
    {"EntityAddRandomStains", material_amount_request<&EntityHostHooks::add_random_stains>},
    {"EntityRefreshSprite", entity_refresh_sprite},
    {"EntityConvertToMaterial", entity_convert_to_material},
};

}  // namespace

// The span only points at the table, which has static storage and therefore stays valid after the
// return.
std::span<const ApiBinding> game_entities_api() { return kGameEntities; }

}  // namespace kr

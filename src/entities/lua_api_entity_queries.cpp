// The entity family's bodies for transforms, hitbox centres, the tag, radius
// and nearest-entity queries, herd relations, wand capacity, and the damage
// and material conversion requests. Without an entity world they answer
// their defaults and change nothing.
#include <lua.hpp>

#include "entities/component_api_bodies.h"
#include "entities/entity_api_tables.h"
#include "entities/lua_api_entity_queries.h"
#include "entities/script_query_guard.h"
#include "lua/api_args.h"
#include "lua/entity_world.h"
#include "lua/lua_host.h"
#include "lua/seed_state.h"

namespace kr {

namespace {

// An omitted id reads as 0, the same value EntityGetClosestWithTag answers when it finds no
// entity.
int id_arg(lua_State* L, int index) { return lua_int_arg_or(L, index, 0); }
double number_arg(lua_State* L, int index) { return lua_number_arg_or(L, index, 0.0); }
std::string text_arg(lua_State* L, int index) { return lua_string_arg_or(L, index, std::string()); }

// The defaults describe an unmoved, unrotated entity at scale 1, and EntityGetTransform answers
// them when there is no transform to read.
struct Transform {
    double x = 0, y = 0, rotation = 0, scale_x = 1, scale_y = 1;
};

// A true result also proves that the world is not null, so callers use host->world after it
// without a test of their own. After false, the contents of t must not be relied on.
bool read_transform(IEntityWorld* world, int entity, Transform& t) {
    return world && world->get_transform(entity, t.x, t.y, t.rotation, t.scale_x, t.scale_y);
}

int api_EntityGetTransform(LuaHost* host, lua_State* L) {
    Transform t;
    // Starting afresh discards whatever a failed read may have left in t, so the script gets
    // exactly 0, 0, 0, 1, 1.
    if (!read_transform(host->world, id_arg(L, 1), t)) t = Transform();
    lua_pushnumber(L, t.x);
    lua_pushnumber(L, t.y);
    lua_pushnumber(L, t.rotation);
    lua_pushnumber(L, t.scale_x);
    lua_pushnumber(L, t.scale_y);
    return 5;
}

// Reads the current transform first and lays the given arguments over it, so omitted ones keep
// their value: with arguments (e, 5, 7) x becomes 5 and y 7, while rotation and both scales stay.
// If the transform can't be read, nothing is written.
int api_EntitySetTransform(LuaHost* host, lua_State* L) {
    const int entity = id_arg(L, 1);
    Transform t;
    if (!read_transform(host->world, entity, t)) return 0;
    // The order here is the script's argument order: index 0 takes argument 2 (x) and index 4
    // takes argument 6 (scale_y).
    double* values[] = {&t.x, &t.y, &t.rotation, &t.scale_x, &t.scale_y};
    for (int i = 0; i < 5; ++i) *values[i] = lua_number_arg_or(L, i + 2, *values[i]);
    host->world->set_transform(entity, t.x, t.y, t.rotation, t.scale_x, t.scale_y);
    return 0;
}

int api_EntityGetFirstHitboxCenter(LuaHost* host, lua_State* L) {
    const int entity = id_arg(L, 1);
    Transform t;
    // Failure answers a single nil, whereas both other paths answer two numbers.
    if (!read_transform(host->world, entity, t)) {
        lua_pushnil(L);
        return 1;
    }
    const std::vector<int> hitboxes = host->world->get_components(entity, "HitboxComponent", "", false);
    // Without a hitbox the entity's own position stands in for the centre.
    if (hitboxes.empty()) {
        lua_pushnumber(L, t.x);
        lua_pushnumber(L, t.y);
        return 2;
    }
    const int hitbox = hitboxes.front();
    const double max_x = component_value_number(*host, hitbox, "aabb_max_x");
    const double min_x = component_value_number(*host, hitbox, "aabb_min_x");
    const double max_y = component_value_number(*host, hitbox, "aabb_max_y");
    const double min_y = component_value_number(*host, hitbox, "aabb_min_y");
    // The box's midpoint is relative to the entity, so it is scaled before the position is added:
    // min -4, max 8, scale 2 and x 100 give 2 * 2 + 100 = 104. A negative scale mirrors the
    // offset.
    lua_pushnumber(L, (max_x + min_x) * 0.5 * t.scale_x + t.x);
    lua_pushnumber(L, (max_y + min_y) * 0.5 * t.scale_y + t.y);
    return 2;
}

int api_EntityGetWithTag(LuaHost* host, lua_State* L) {
    std::vector<int> found;
    if (host->world) {
        EndScriptQueryGuard query(host->world);
        found = host->world->entities_with_tag(text_arg(L, 1));
    }
    push_int_list(L, found);
    return 1;
}

// Reads arguments 1 to 3 for both radius functions, which differ only in the tag they pass. The
// result is built before the guard is destroyed.
std::vector<int> in_radius(LuaHost* host, lua_State* L, const std::string& tag) {
    if (!host->world) return {};
    EndScriptQueryGuard query(host->world);
    return host->world->entities_in_radius(number_arg(L, 1), number_arg(L, 2), number_arg(L, 3), tag);
}

int api_EntityGetInRadius(LuaHost* host, lua_State* L) {
    push_int_list(L, in_radius(host, L, std::string()));
    return 1;
}

int api_EntityGetInRadiusWithTag(LuaHost* host, lua_State* L) {
    push_int_list(L, in_radius(host, L, text_arg(L, 4)));
    return 1;
}

int api_EntityGetClosestWithTag(LuaHost* host, lua_State* L) {
    int best = 0;
    if (host->world) {
        const double x = number_arg(L, 1);
        const double y = number_arg(L, 2);
        // Declared outside the inner block so that the list outlives the guard, which covers the
        // tag query but not the transform reads below.
        std::vector<int> candidates;
        {
            EndScriptQueryGuard query(host->world);
            candidates = host->world->entities_with_tag(text_arg(L, 3));
        }
        double best_d = 1e300;
        for (int candidate : candidates) {
            Transform t;
            if (!read_transform(host->world, candidate, t)) continue;
            // Squared distances order the same way as real ones, so no root is needed: from (0,
            // 0), an entity at (3, 4) scores 25 and beats one at (6, 0) with 36.
            const double d = (t.y - y) * (t.y - y) + (t.x - x) * (t.x - x);
            // The strict comparison keeps the earlier candidate on a tie, and a NaN distance never
            // wins. If nothing wins, best stays 0.
            if (d < best_d) {
                best = candidate;
                best_d = d;
            }
        }
    }
    lua_pushnumber(L, best);
    return 1;
}

int api_EntityGetWandCapacity(LuaHost* host, lua_State* L) {
    lua_pushnumber(L, host->world ? host->world->wand_capacity(id_arg(L, 1)) : 0);
    return 1;
}

int api_EntityInflictDamage(LuaHost* host, lua_State* L) {
    const int given = lua_gettop(L);
    // The first seven arguments are required by count, so an explicit nil among them still counts
    // as given.
    if (given < 7 || !host->world) return 0;
    // Arguments 8 to 11 are optional from the end: a call with eight sets the responsible entity
    // and leaves x, y and knockback at 0.
    const int responsible = given >= 8 ? trunc_to_i32(lua_tonumber(L, 8)) : 0;
    const double x = given >= 9 ? lua_tonumber(L, 9) : 0.0;
    const double y = given >= 10 ? lua_tonumber(L, 10) : 0.0;
    const double knockback = given >= 11 ? lua_tonumber(L, 11) : 0.0;
    host->world->inflict_damage(id_arg(L, 1), lua_tonumber(L, 2), text_arg(L, 3), text_arg(L, 4), text_arg(L, 5),
                                lua_tonumber(L, 6), lua_tonumber(L, 7), responsible, x, y, knockback);
    return 0;
}

int api_ConvertMaterialEverywhere(LuaHost* host, lua_State* L) {
    if (host->world) host->world->convert_material_everywhere(id_arg(L, 1), id_arg(L, 2));
    return 0;
}

}  // namespace

// Stands outside the unnamed namespace because the header declares it; with internal linkage,
// callers in other files could not link to it.
int api_EntityGetHerdRelation(LuaHost* host, lua_State* L) {
    lua_pushnumber(L, host->world ? host->world->herd_relation(id_arg(L, 1), id_arg(L, 2)) : 0);
    return 1;
}

std::span<const ApiBinding> entity_query_api() {
    // Static storage is required, since the returned span only points at the table and would
    // dangle if it were an ordinary local.
    static constexpr ApiBinding kBindings[] = {
        {"EntityGetTransform", api_EntityGetTransform},
        {"EntitySetTransform", api_EntitySetTransform},
        {"EntityApplyTransform", api_EntitySetTransform},
        {"EntityGetWithTag", api_EntityGetWithTag},
        {"EntityGetInRadiusWithTag", api_EntityGetInRadiusWithTag},
        {"EntityGetInRadius", api_EntityGetInRadius},
        {"EntityGetClosestWithTag", api_EntityGetClosestWithTag},
        {"ConvertMaterialEverywhere", api_ConvertMaterialEverywhere},
        {"EntityInflictDamage", api_EntityInflictDamage},
        {"EntityGetFirstHitboxCenter", api_EntityGetFirstHitboxCenter},
        {"EntityGetHerdRelation", api_EntityGetHerdRelation},
        {"EntityGetWandCapacity", api_EntityGetWandCapacity},
    };
    return kBindings;
}

}  // namespace kr

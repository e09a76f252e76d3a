// The game family's world probes and world-side requests: the line probe for
// surfaces and liquids, loosened chunks, background sprites of pixel scenes,
// ragdolls, the player's spawn point and forces on verlet bodies. The probe
// reads last frame's cell read-back; the requests go to the engine core
// through host hooks of the entity world, and without a world or without the
// hook each function answers its default.
#include <climits>
#include <cmath>
#include <string>

#include <lua.hpp>

#include "entities/entity_api_tables.h"
#include "entities/host_runtime.h"
#include "entities/probe_line.h"
#include "entities/surface_cells.h"
#include "lua/api_args.h"

namespace kr {

namespace {

double number_arg(lua_State* L, int index) { return lua_number_arg_or(L, index, 0.0); }
std::string string_arg(lua_State* L, int index) { return lua_string_arg_or(L, index, std::string()); }

// The first sample of the line from (x0, y0) to (x1, y1), both ends included, that falls in a surface or
// liquid cell: true and the sample point; else false and the end point. Only the samples inside the
// read-back are visited (the others never block), so a ray of any length costs at most the read-back's
// span; a coordinate that is not finite gives no hit.
int raytrace_surfaces_and_liquiform(LuaHost* host, lua_State* L) {
    const double x0 = number_arg(L, 1), y0 = number_arg(L, 2), x1 = number_arg(L, 3), y1 = number_arg(L, 4);
    EntityHostHooks* hooks = hooks_of(host);
    if (hooks && hooks->cell_readback && std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) &&
        std::isfinite(y1)) {
        const double dx = x1 - x0, dy = y1 - y0;
        const double length = std::hypot(dx, dy);
        if (std::isfinite(length)) {
            const CellReadback cells = hooks->cell_readback();
            const ProbeLine line{x0, y0, dx, dy, probe_steps(length)};
            const SampleRange in = samples_in_readback(line, cells, 0, line.steps);
            for (int64_t i = in.first; i <= in.last; ++i) {
                const double px = line.x(i), py = line.y(i);
                if (is_surface_or_liquid_point(cells, px, py, *host)) {
                    lua_pushboolean(L, 1);
                    lua_pushnumber(L, px);
                    lua_pushnumber(L, py);
                    return 3;
                }
            }
        }
    }
    lua_pushboolean(L, 0);
    lua_pushnumber(L, x1);
    lua_pushnumber(L, y1);
    return 3;
}

int loose_chunk(LuaHost* host, lua_State* L) {
    lua_pushnumber(L, hook_answer_or(host, &EntityHostHooks::loose_chunk, 0, number_arg(L, 1), number_arg(L, 2),
                                     string_arg(L, 3), lua_int_arg_or(L, 4, INT_MAX)));
    return 1;
}

int load_background_sprite(LuaHost* host, lua_State* L) {
    call_hook(host, &EntityHostHooks::load_background_sprite, string_arg(L, 1), number_arg(L, 2), number_arg(L, 3),
              lua_number_arg_or(L, 4, 40.0), lua_bool_arg_or(L, 5, false));
    return 0;
}

int remove_pixel_scene_background_sprite(LuaHost* host, lua_State* L) {
    lua_pushboolean(L, hook_answer_or(host, &EntityHostHooks::remove_background_sprite, false, string_arg(L, 1),
                                      number_arg(L, 2), number_arg(L, 3)));
    return 1;
}

int remove_pixel_scene_background_sprites(LuaHost* host, lua_State* L) {
    call_hook(host, &EntityHostHooks::remove_background_sprites_in_box, number_arg(L, 1), number_arg(L, 2),
              number_arg(L, 3), number_arg(L, 4));
    return 0;
}

int set_player_spawn_location(LuaHost* host, lua_State* L) {
    call_hook(host, &EntityHostHooks::set_player_spawn_location, number_arg(L, 1), number_arg(L, 2));
    return 0;
}

// Arguments 4 and 5 are not read.
int load_ragdoll(LuaHost* host, lua_State* L) {
    call_hook(host, &EntityHostHooks::load_ragdoll, string_arg(L, 1), number_arg(L, 2), number_arg(L, 3),
              number_arg(L, 6), number_arg(L, 7));
    return 0;
}

int verlet_apply_circular_force(LuaHost* host, lua_State* L) {
    call_hook(host, &EntityHostHooks::verlet_circular_force, number_arg(L, 1), number_arg(L, 2), number_arg(L, 3),
              number_arg(L, 4));
    return 0;
}

// The position goes over as whole cells.
int verlet_apply_directional_force(LuaHost* host, lua_State* L) {
    call_hook(host, &EntityHostHooks::verlet_directional_force, lua_int_arg_or(L, 1, 0), lua_int_arg_or(L, 2, 0),
              number_arg(L, 3), number_arg(L, 4));
    return 0;
}

constexpr ApiBinding kGameProbes[] = {
    {"SetPlayerSpawnLocation", set_player_spawn_location},
    {"LoadRagdoll", load_ragdoll},
    {"RaytraceSurfacesAndLiquiform", raytrace_surfaces_and_liquiform},
    {"LooseChunk", loose_chunk},
    {"LoadBackgroundSprite", load_background_sprite},
    {"RemovePixelSceneBackgroundSprite", remove_pixel_scene_background_sprite},
    {"RemovePixelSceneBackgroundSprites", remove_pixel_scene_background_sprites},
    {"VerletApplyCircularForce", verlet_apply_circular_force},
    {"VerletApplyDirectionalForce", verlet_apply_directional_force},
};

}  // namespace

std::span<const ApiBinding> game_probes_api() { return kGameProbes; }

}  // namespace kr

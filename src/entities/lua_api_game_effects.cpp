// The game family's particles, short-lived sprites, passages and rain, the
// camera, sky visibility and fog of war, the position conversion to physics
// units and the two surface probes around a point. Each request goes to the
// engine core through a host hook of the entity world; without a world or
// without the hook the function answers its default. The probes read last
// frame's cell read-back themselves.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include <lua.hpp>

#include "entities/entity_api_tables.h"
#include "entities/cell_readback.h"
#include "entities/host_runtime.h"
#include "entities/probe_line.h"
#include "entities/surface_cells.h"
#include "lua/api_args.h"
#include "lua/seed_state.h"

namespace kr {

namespace {

double number_arg(lua_State* L, int index) { return lua_number_arg_or(L, index, 0.0); }
std::string string_arg(lua_State* L, int index) { return lua_string_arg_or(L, index, std::string()); }

bool all_finite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Last frame's read-back as the host's world offers it; empty without a world or the hook.
CellReadback cells_of(LuaHost* host) {
    EntityHostHooks* hooks = hooks_of(host);
    return hooks && hooks->cell_readback ? hooks->cell_readback() : CellReadback{};
}

int push_pair(lua_State* L, double x, double y) {
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    return 2;
}

int game_create_particle(LuaHost* host, lua_State* L) {
    call_hook(host, &EntityHostHooks::create_particle, string_arg(L, 1), number_arg(L, 2), number_arg(L, 3),
              lua_int_arg_or(L, 4, 0), number_arg(L, 5), number_arg(L, 6), lua_bool_arg_or(L, 7, false),
              lua_bool_arg_or(L, 8, false), lua_bool_arg_or(L, 9, true));
    return 0;
}

int game_create_cosmetic_particle(LuaHost* host, lua_State* L) {
    // The colour travels as the low 32 bits of the number truncated to 64 bits; 0 asks for the material's.
    const int64_t colour = lua_isnumber(L, 7) ? trunc_to_i64(lua_tonumber(L, 7)) : 0;
    call_hook(host, &EntityHostHooks::create_cosmetic_particle, string_arg(L, 1), number_arg(L, 2), number_arg(L, 3),
              lua_int_arg_or(L, 4, 0), number_arg(L, 5), number_arg(L, 6), unsigned(uint64_t(colour)),
              lua_number_arg_or(L, 8, 5.0), lua_number_arg_or(L, 9, 10.0), lua_bool_arg_or(L, 10, true),
              lua_bool_arg_or(L, 12, true), lua_bool_arg_or(L, 13, true), lua_number_arg_or(L, 14, 0.0),
              lua_number_arg_or(L, 15, 100.0));
    return 0;
}

int game_emit_rain_particles(LuaHost* host, lua_State* L) {
    call_hook(host, &EntityHostHooks::emit_rain_particles, lua_int_arg_or(L, 1, 0), number_arg(L, 2), string_arg(L, 3),
              number_arg(L, 4), number_arg(L, 5), number_arg(L, 6), lua_bool_arg_or(L, 7, false),
              lua_bool_arg_or(L, 8, false));
    return 0;
}

// Arguments 5 and 6 are the two offsets, 7 the frames, 8 the emissive flag, in the order the sprite service
// takes them.
int game_create_sprite_for_x_frames(LuaHost* host, lua_State* L) {
    call_hook(host, &EntityHostHooks::create_sprite_for_frames, string_arg(L, 1), number_arg(L, 2), number_arg(L, 3),
              lua_bool_arg_or(L, 4, true), number_arg(L, 5), number_arg(L, 6), lua_int_arg_or(L, 7, 1),
              lua_bool_arg_or(L, 8, false));
    return 0;
}

int game_cut_through_world_vertical(LuaHost* host, lua_State* L) {
    call_hook(host, &EntityHostHooks::cut_through_world_vertical, lua_int_arg_or(L, 1, 0), lua_int_arg_or(L, 2, 0),
              lua_int_arg_or(L, 3, 0), number_arg(L, 4), number_arg(L, 5));
    return 0;
}

int game_get_sky_visibility(LuaHost* host, lua_State* L) {
    lua_pushnumber(L,
                   hook_answer_or(host, &EntityHostHooks::sky_visibility_at, 0.0, number_arg(L, 1), number_arg(L, 2)));
    return 1;
}

int game_get_fog_of_war(LuaHost* host, lua_State* L) {
    lua_pushnumber(L, hook_answer_or(host, &EntityHostHooks::fog_of_war_at, -1, number_arg(L, 1), number_arg(L, 2)));
    return 1;
}

int game_get_fog_of_war_bilinear(LuaHost* host, lua_State* L) {
    EntityHostHooks* hooks = hooks_of(host);
    const double x = number_arg(L, 1), y = number_arg(L, 2);
    // A point that is not finite has no neighbours to blend.
    if (!hooks || !hooks->fog_of_war_at || !all_finite({x, y})) {
        lua_pushnumber(L, -1);
        return 1;
    }
    const double cx = std::floor(x), cy = std::floor(y), fx = x - cx, fy = y - cy;
    const int a = hooks->fog_of_war_at(cx, cy), b = hooks->fog_of_war_at(cx + 1, cy);
    const int c = hooks->fog_of_war_at(cx, cy + 1), d = hooks->fog_of_war_at(cx + 1, cy + 1);
    if (a < 0 || b < 0 || c < 0 || d < 0) {
        lua_pushnumber(L, a);
        return 1;
    }
    lua_pushnumber(L, double(std::lround((b * fx + a * (1 - fx)) * (1 - fy) + (d * fx + c * (1 - fx)) * fy)));
    return 1;
}

int game_set_fog_of_war(LuaHost* host, lua_State* L) {
    lua_pushboolean(L, hook_answer_or(host, &EntityHostHooks::set_fog_of_war, false, number_arg(L, 1), number_arg(L, 2),
                                      static_cast<unsigned char>(lua_int_arg_or(L, 3, 0) & 0xFF)));
    return 1;
}

int game_set_camera_pos(LuaHost* host, lua_State* L) {
    call_hook(host, &EntityHostHooks::set_camera_pos, number_arg(L, 1), number_arg(L, 2));
    return 0;
}

int game_set_camera_free(LuaHost* host, lua_State* L) {
    call_hook(host, &EntityHostHooks::set_camera_free, lua_bool_arg_or(L, 1, false));
    return 0;
}

int game_pos_to_physics_pos(LuaHost*, lua_State* L) {
    return push_pair(L, number_arg(L, 1) / 10, number_arg(L, 2) / 10);
}

// The first free point behind a moving body, half its size further back; the position itself when the
// point two cells ahead is free, when it does not move, or when nothing is free within twenty cells behind.
int find_free_position_for_body(LuaHost* host, lua_State* L) {
    const double x = number_arg(L, 1), y = number_arg(L, 2), vx = number_arg(L, 3), vy = number_arg(L, 4);
    const double size = number_arg(L, 5);
    const double speed = std::hypot(vx, vy);
    const CellReadback cells = cells_of(host);
    if (!all_finite({x, y, vx, vy, size, speed}) || !(speed > 0) || cells.cells.empty()) return push_pair(L, x, y);
    const double ux = vx / speed, uy = vy / speed;
    const double ax = x + 2 * ux, ay = y + 2 * uy, bx = x - 20 * ux, by = y - 20 * uy;
    if (!is_surface_or_liquid_point(cells, ax, ay, *host)) return push_pair(L, x, y);
    for (int i = 1; i <= 22; ++i) {
        const double t = i / 22.0, px = ax + t * (bx - ax), py = ay + t * (by - ay);
        if (!is_surface_or_liquid_point(cells, px, py, *host))
            return push_pair(L, px - size / 2 * ux, py - size / 2 * uy);
    }
    return push_pair(L, x, y);
}

// Whether a ray from a start whose blocking state is `inside` runs its whole length without meeting a
// point of the other state. Points beyond the read-back do not block.
bool ray_runs_free(const ProbeLine& ray, const CellReadback& cells, bool inside, LuaHost& host) {
    const SampleRange in = samples_in_readback(ray, cells, 1, ray.steps);
    if (inside && (in.empty() || in.first > 1 || in.last < ray.steps)) {
        // Some step leaves the read-back, and a free point there stops the ray; the steps before it may
        // stop it earlier, which gives the same answer.
        return false;
    }
    for (int64_t k = in.first; k <= in.last; ++k)
        if (is_surface_or_liquid_point(cells, ray.x(k), ray.y(k), host) != inside) return false;
    return true;
}

int push_no_normal(lua_State* L) {
    lua_pushboolean(L, 0);
    lua_pushnumber(L, 0);
    lua_pushnumber(L, 0);
    lua_pushnumber(L, 0);
    return 4;
}

// Rays all round the point: those that run free vote for the normal, which points away from the blocked
// side; the spread is negative when the point lies inside a surface.
// Rays past one a cell of the read-back's rim (2 pi times its diagonal) meet
// no cell the others miss.
const int kMaxNormalRays = int(std::ceil(2 * std::numbers::pi * std::hypot(double(kReadbackW), double(kReadbackH))));

int get_surface_normal(LuaHost* host, lua_State* L) {
    const double x = number_arg(L, 1), y = number_arg(L, 2), length = number_arg(L, 3);
    int count = lua_int_arg_or(L, 4, 0);
    if (!all_finite({x, y, length})) return push_no_normal(L);
    const CellReadback cells = cells_of(host);
    const bool inside = is_surface_or_liquid_point(cells, x, y, *host);
    if (count <= 0) return push_no_normal(L);
    if (count > kMaxNormalRays) {
        std::fprintf(stderr, "GetSurfaceNormal: %d rays asked for, %d cast%c", count, kMaxNormalRays, '\n');
        count = kMaxNormalRays;
    }
    const int64_t steps = probe_steps(length);
    double sx = 0, sy = 0;
    int hits = 0;
    for (int j = 0; j < count; ++j) {
        const double angle = j * 2 * std::numbers::pi / count;
        const ProbeLine ray{x, y, -std::sin(angle) * length, std::cos(angle) * length, steps};
        if (!ray_runs_free(ray, cells, inside, *host)) continue;
        ++hits;
        sx += inside ? -ray.dx : ray.dx;
        sy += inside ? -ray.dy : ray.dy;
    }
    if (hits == 0) return push_no_normal(L);
    const double len = std::hypot(sx, sy);
    lua_pushboolean(L, 1);
    lua_pushnumber(L, len > 0 ? sx / len : 0);
    lua_pushnumber(L, len > 0 ? sy / len : 0);
    lua_pushnumber(L, (inside ? -1 : 1) * len / hits);
    return 4;
}

constexpr ApiBinding kGameEffects[] = {
    {"GameCreateSpriteForXFrames", game_create_sprite_for_x_frames},
    {"GetSurfaceNormal", get_surface_normal},
    {"FindFreePositionForBody", find_free_position_for_body},
    {"GameGetSkyVisibility", game_get_sky_visibility},
    {"GameGetFogOfWar", game_get_fog_of_war},
    {"GameGetFogOfWarBilinear", game_get_fog_of_war_bilinear},
    {"GameSetFogOfWar", game_set_fog_of_war},
    {"GameCutThroughWorldVertical", game_cut_through_world_vertical},
    {"GameCreateParticle", game_create_particle},
    {"GameCreateCosmeticParticle", game_create_cosmetic_particle},
    {"GameEmitRainParticles", game_emit_rain_particles},
    {"GameSetCameraPos", game_set_camera_pos},
    {"GameSetCameraFree", game_set_camera_free},
    {"GamePosToPhysicsPos", game_pos_to_physics_pos},
};

}  // namespace

std::span<const ApiBinding> game_effects_api() { return kGameEffects; }

}  // namespace kr

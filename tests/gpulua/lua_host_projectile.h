#pragma once
// The CPU side of the GPU Lua programs: a LuaHost whose nine API names read and
// write a host copy of one projectile (x60 and x3600 for the per-tick lanes,
// the kernel's handles), with terrain read from a kernel world's cells.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "data/wak.h"
#include "lua/lua_host.h"
#include "task_kernel_world.h"

namespace kr::test {

inline constexpr float kSelf = 16777216.0f;  // the projectile's own handle

// What the API names see while one script runs on the CPU.
struct CpuProjectile {
    FProj p;
    float owner_id = 0;  // entity slot + 1, 0 without an owner
    float owner_x = 0, owner_y = 0;
    bool field = false;  // a lowered program: handle 1 is the field's source
    float source_x = 0, source_y = 0;
    const TaskKernelWorld* world = nullptr;
    // A ray sample within 1e-3 of a cell edge: float rounding may decide the hit.
    bool near_threshold = false;
};
inline CpuProjectile* g_cpu = nullptr;

inline float number_arg(lua_State* L, int i) { return static_cast<float>(luaL_checknumber(L, i)); }

// Terrain as the kernel reads it: outside the grid is solid.
inline bool solid_at(const TaskKernelWorld& w, float x, float y) {
    const int cx = static_cast<int>(std::floor(x)) - w.pc.view_x;
    const int cy = static_cast<int>(std::floor(y)) - w.pc.view_y;
    if (cx < 0 || cy < 0 || cx >= w.pc.gw || cy >= w.pc.gh) return true;
    const uint32_t material = w.cells.as<uint32_t>()[cy * w.pc.gw + cx] & 0xffffu;
    return material != 0 && (w.mats.as<uint32_t>()[material * 3 * 4 + 1] & 9u) != 0;
}

inline int get_updated_entity_id(LuaHost*, lua_State* L) {
    lua_pushnumber(L, kSelf);
    return 1;
}

inline int entity_get_transform(LuaHost*, lua_State* L) {
    const float handle = number_arg(L, 1);
    const CpuProjectile& c = *g_cpu;
    float t[3];
    if (handle == kSelf) {
        t[0] = c.p.a.x, t[1] = c.p.a.y, t[2] = c.p.e.x;
    } else if (c.field && handle == 1.0f) {
        t[0] = c.source_x, t[1] = c.source_y, t[2] = 0;
    } else if (!c.field && handle == c.owner_id) {
        t[0] = c.owner_x, t[1] = c.owner_y, t[2] = 0;
    } else {
        return luaL_error(L, "unknown entity");
    }
    for (const float v : t) lua_pushnumber(L, v);
    lua_pushnumber(L, 1.0);
    lua_pushnumber(L, 1.0);
    return 5;
}

inline int entity_get_first_component(LuaHost*, lua_State* L) {
    const std::string type = luaL_checkstring(L, 2);
    if (number_arg(L, 1) != kSelf) return luaL_error(L, "unknown entity");
    lua_pushnumber(L, type == "ProjectileComponent" ? 1.0 : type == "VelocityComponent" ? 2.0 : 0.0);
    return 1;
}

inline int component_get_value(LuaHost*, lua_State* L) {
    const float component = number_arg(L, 1);
    const std::string field = luaL_checkstring(L, 2);
    if (component == 2.0f && field == "mVelocity") {
        lua_pushnumber(L, g_cpu->p.a.z * 60.0f);
        lua_pushnumber(L, g_cpu->p.a.w * 60.0f);
        return 2;
    }
    if (component == 1.0f && field == "mWhoShot") {
        lua_pushnumber(L, g_cpu->owner_id);
        return 1;
    }
    return luaL_error(L, "unknown field");
}

inline int component_set_value(LuaHost*, lua_State* L) {
    const float component = number_arg(L, 1);
    const std::string field = luaL_checkstring(L, 2);
    if (component == 2.0f && field == "mVelocity" && lua_gettop(L) == 4) {
        g_cpu->p.a.z = number_arg(L, 3) / 60.0f;
        g_cpu->p.a.w = number_arg(L, 4) / 60.0f;
    } else if (component == 2.0f && field == "gravity_y" && lua_gettop(L) == 3) {
        g_cpu->p.b.z = number_arg(L, 3) / 3600.0f;
    } else {
        return luaL_error(L, "unknown field");
    }
    return 0;
}

// Half-cell samples from start to end, in the kernel's float arithmetic.
inline int raytrace_surfaces(LuaHost*, lua_State* L) {
    const float x0 = number_arg(L, 1), y0 = number_arg(L, 2), x1 = number_arg(L, 3), y1 = number_arg(L, 4);
    const float dx = x1 - x0, dy = y1 - y0;
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(distance) || distance > 512.0f) return luaL_error(L, "ray refused");
    const int steps = std::max(1, static_cast<int>(std::ceil(distance * 2.0f)));
    float px = x0, py = y0;
    for (int k = 1; k <= steps; ++k) {
        const float x = x0 + dx * static_cast<float>(k) / static_cast<float>(steps);
        const float y = y0 + dy * static_cast<float>(k) / static_cast<float>(steps);
        for (const float v : {x, y})
            if (std::fabs(v - std::round(v)) < 1e-3f) g_cpu->near_threshold = true;
        if (solid_at(*g_cpu->world, x, y)) {
            lua_pushboolean(L, 1);
            lua_pushnumber(L, px);
            lua_pushnumber(L, py);
            return 3;
        }
        px = x, py = y;
    }
    lua_pushboolean(L, 0);
    lua_pushnumber(L, x1);
    lua_pushnumber(L, y1);
    return 3;
}

inline int entity_apply_transform(LuaHost*, lua_State* L) {
    if (number_arg(L, 1) != kSelf) return luaL_error(L, "unknown entity");
    g_cpu->p.a.x = number_arg(L, 2);
    g_cpu->p.a.y = number_arg(L, 3);
    return 0;
}

struct LuaRunner {
    LuaRunner() : archive(std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak"), host(archive, nullptr) {
        host.register_function("GetUpdatedEntityID", get_updated_entity_id);
        host.register_function("EntityGetTransform", entity_get_transform);
        host.register_function("EntityGetFirstComponent", entity_get_first_component);
        host.register_function("ComponentGetValue2", component_get_value);
        host.register_function("ComponentGetValueVector2", component_get_value);
        host.register_function("ComponentSetValue2", component_set_value);
        host.register_function("ComponentSetValueVector2", component_set_value);
        host.register_function("RaytraceSurfaces", raytrace_surfaces);
        host.register_function("EntityApplyTransform", entity_apply_transform);
    }
    // Runs `text` on c; false when the script raised an error.
    bool run(CpuProjectile& c, const std::string& text, const std::string& path) {
        g_cpu = &c;
        std::string error;
        const bool ok = host.run_string(text, "@" + path, &error);
        g_cpu = nullptr;
        return ok;
    }
    // Runs the archive's file on c as the engine runs a component script: compiled once, then cached.
    bool run_file(CpuProjectile& c, const std::string& path) {
        g_cpu = &c;
        std::string error;
        const bool ok = host.run_file(path, &error);
        g_cpu = nullptr;
        return ok;
    }
    Wak archive;
    LuaHost host;
};

}  // namespace kr::test

// The six demo programs on the GPU against the same scripts in a LuaHost
// whose API names read and write a host copy of each projectile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/wak.h"
#include "gpulua/neighbor_lowering.h"
#include "lua/lua_host.h"
#include "task_kernel_world.h"

namespace kr {
namespace {

constexpr float kSelf = 16777216.0f;  // the projectile's own handle
constexpr uint32_t kPlainType = 0, kReceiverType = 1;
constexpr uint32_t kReceives = 3u << 29;
constexpr uint32_t kProjectiles = 1200;
constexpr uint32_t kEntities = 8;
constexpr int32_t kEntityGone = 8;  // bit 3 of st.w
constexpr uint32_t kSolidMaterial = 1;

// What the API names see while one script runs on the CPU.
struct CpuProjectile {
    FProj p;
    float owner_id = 0;  // entity slot + 1, 0 without an owner
    float owner_x = 0, owner_y = 0;
    bool field = false;  // a lowered program: handle 1 is the field's source
    float source_x = 0, source_y = 0;
    const test::TaskKernelWorld* world = nullptr;
    // A ray sample within 1e-3 of a cell edge: float rounding may decide the hit.
    bool near_threshold = false;
};
CpuProjectile* g_cpu = nullptr;

float number_arg(lua_State* L, int i) { return static_cast<float>(luaL_checknumber(L, i)); }

// Terrain as the kernel reads it: outside the grid is solid.
bool solid_at(const test::TaskKernelWorld& w, float x, float y) {
    const int cx = static_cast<int>(std::floor(x)) - w.pc.view_x;
    const int cy = static_cast<int>(std::floor(y)) - w.pc.view_y;
    if (cx < 0 || cy < 0 || cx >= w.pc.gw || cy >= w.pc.gh) return true;
    const uint32_t material = w.cells.as<uint32_t>()[cy * w.pc.gw + cx] & 0xffffu;
    return material != 0 && (w.mats.as<uint32_t>()[material * 3 * 4 + 1] & 9u) != 0;
}

int get_updated_entity_id(LuaHost*, lua_State* L) {
    lua_pushnumber(L, kSelf);
    return 1;
}

int entity_get_transform(LuaHost*, lua_State* L) {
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

int entity_get_first_component(LuaHost*, lua_State* L) {
    const std::string type = luaL_checkstring(L, 2);
    if (number_arg(L, 1) != kSelf) return luaL_error(L, "unknown entity");
    lua_pushnumber(L, type == "ProjectileComponent" ? 1.0 : type == "VelocityComponent" ? 2.0 : 0.0);
    return 1;
}

int component_get_value(LuaHost*, lua_State* L) {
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

int component_set_value(LuaHost*, lua_State* L) {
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
int raytrace_surfaces(LuaHost*, lua_State* L) {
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

int entity_apply_transform(LuaHost*, lua_State* L) {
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
    Wak archive;
    LuaHost host;
};

std::string script_path(uint32_t program) { return std::string(gpu_lua_script_table[program - 1].path); }

// The six demo programs as the program set builds them: 3 to 6 by canonical text.
test::TaskKernelWorld& world() {
    static test::TaskKernelWorld w([] {
        std::map<uint32_t, std::pair<std::string, std::string>> scripts;
        for (uint32_t program = 1; program <= 6; ++program) {
            const std::string path = script_path(program);
            const std::string text = test::demo_file(path);
            scripts[program] = {path, program >= 3 ? canonical_script_text(path, text) : text};
        }
        return scripts;
    }());
    return w;
}

// Rocks on 15 % of the cells; a solid material 1.
void scatter_terrain(test::TaskKernelWorld& w, std::mt19937& random) {
    std::memset(w.cells.map, 0, w.cells.b.size);
    w.mats.as<uint32_t>()[kSolidMaterial * 3 * 4 + 1] = 1;
    std::bernoulli_distribution rock(0.15);
    for (int i = 0; i < 64 * 64; ++i) w.cells.as<uint32_t>()[i] = rock(random) ? kSolidMaterial : 0;
}

float relative_error(float gpu, float cpu) { return std::fabs(gpu - cpu) / std::max(1.0f, std::fabs(cpu)); }

void expect_same_motion(const FProj& gpu, const FProj& cpu, const std::string& what) {
    const float pairs[][2] = {
        {gpu.a.x, cpu.a.x}, {gpu.a.y, cpu.a.y}, {gpu.a.z, cpu.a.z}, {gpu.a.w, cpu.a.w}, {gpu.b.z, cpu.b.z}};
    for (const auto& pair : pairs) EXPECT_LE(relative_error(pair[0], pair[1]), 1e-4f) << what;
}

TEST(GpuLuaDifferential, RegisterMachineProgramsWithAndWithoutOwners) {
    test::TaskKernelWorld& w = world();
    LuaRunner lua;
    for (uint32_t program = 1; program <= 2; ++program) {
        std::mt19937 random(700 + program);
        std::uniform_real_distribution<float> position(2.0f, 62.0f), speed(-5.0f, 5.0f), angle(-3.0f, 3.0f);
        w.clear();
        scatter_terrain(w, random);
        w.set_type_flags(kPlainType, 0);
        // Owners in slots 0 to 7; slot 6 is gone; slot 7 lies past the count.
        w.set_entity_count(kEntities - 1);
        for (uint32_t e = 0; e < kEntities; ++e)
            w.set_entity(e, position(random), position(random), e == 6 ? kEntityGone : 0);
        // The caster in slot 5 is 9000 cells away: the cloud's ray is too long to trace.
        w.set_entity(5, 9000.0f, 30.0f, 0);
        const uint32_t frame = 20;
        std::vector<CpuProjectile> cpu(kProjectiles);
        std::uniform_int_distribution<int> shooter(0, kEntities + 1);
        for (uint32_t i = 0; i < kProjectiles; ++i) {
            FProj& p = w.live(i, kPlainType, static_cast<int32_t>(i + 1), position(random), position(random));
            p.a.z = speed(random);
            p.a.w = speed(random);
            p.b.z = 0.1f;
            p.e.x = angle(random);
            p.e.z = static_cast<float>(shooter(random));  // code 0: no shooter; k: entity slot k - 1
            w.set_task(i, i + 1, frame, lua_tasks::pending_state(program), 0);

            CpuProjectile& c = cpu[i];
            c.p = p;
            c.world = &w;
            const int owner = static_cast<int>(p.e.z) - 1;
            if (owner >= 0 && owner < static_cast<int>(kEntities - 1) && owner != 6) {
                const float* e = w.ents.as<float>() + owner * test::TaskKernelWorld::kEntWords;
                c.owner_id = static_cast<float>(owner + 1);
                c.owner_x = e[0];
                c.owner_y = e[1];
            }
        }
        w.run_kernel(frame);

        const std::string path = script_path(program);
        const std::string text = test::demo_file(path);
        int with_owner = 0, refused = 0, skipped = 0;
        for (uint32_t i = 0; i < kProjectiles; ++i) {
            CpuProjectile& c = cpu[i];
            const bool ok = lua.run(c, text, path);
            const std::vector<uint32_t> task = w.task_words(i);
            const std::string what = path + " #" + std::to_string(i);
            ASSERT_EQ(task[2], 2u) << what;
            with_owner += c.owner_id != 0;
            if (program == 2 && c.owner_id == 6.0f) {
                // Checked apart: the refused ray faults on the GPU and raises on the CPU.
                EXPECT_EQ(task[3], 15u) << what;
                EXPECT_FALSE(ok) << what;
                refused += task[3] == 15u;
                continue;
            }
            if (c.near_threshold) {
                ++skipped;
                continue;
            }
            EXPECT_EQ(task[3], 0u) << what;
            EXPECT_TRUE(ok) << what;
            expect_same_motion(w.slot(i), c.p, what);
        }
        EXPECT_GT(with_owner, 300) << path;
        EXPECT_LT(with_owner, static_cast<int>(kProjectiles) - 300) << path;
        if (program == 2) {
            EXPECT_GT(refused, 50);
        }
        EXPECT_LT(skipped, static_cast<int>(kProjectiles) / 20) << path;
    }
}

TEST(GpuLuaDifferential, LoweredProgramsFieldByField) {
    test::TaskKernelWorld& w = world();
    LuaRunner lua;
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> position(2.0f, 62.0f), speed(-5.0f, 5.0f);
    w.clear();
    scatter_terrain(w, random);
    w.set_type_flags(kReceiverType, kReceives);
    // Several sources of every lowered program, in one frame's list.
    const uint32_t programs[] = {3, 4, 5, 6, 3, 5, 4, 6, 3};
    struct Field {
        uint32_t program;
        float x, y;
    };
    std::vector<Field> fields;
    const uint32_t frame = 9;
    w.set_task(lua_tasks::kHeaderEntry, std::size(programs), frame, 0, 0);
    for (const uint32_t program : programs) {
        const Field f{program, position(random), position(random)};
        uint32_t x, y;
        std::memcpy(&x, &f.x, 4);
        std::memcpy(&y, &f.y, 4);
        w.set_task(lua_tasks::kFirstFieldEntry + 2 * fields.size(), x, y, program, 0);
        w.set_task(lua_tasks::kFirstFieldEntry + 2 * fields.size() + 1, 0, 0, 0, 0);
        fields.push_back(f);
    }
    std::vector<CpuProjectile> cpu(kProjectiles);
    for (uint32_t i = 0; i < kProjectiles; ++i) {
        FProj& p = w.live(i, kReceiverType, static_cast<int32_t>(i + 1), position(random), position(random));
        p.a.z = speed(random);
        p.a.w = speed(random);
        cpu[i].p = p;
        cpu[i].world = &w;
        cpu[i].field = true;
    }
    w.run_kernel(frame);

    std::map<uint32_t, std::string> canonical;
    for (uint32_t program = 3; program <= 6; ++program)
        canonical[program] = canonical_script_text(script_path(program), test::demo_file(script_path(program)));
    int pulled = 0;
    for (uint32_t i = 0; i < kProjectiles; ++i) {
        CpuProjectile& c = cpu[i];
        const FProj before = c.p;
        for (const Field& f : fields) {
            c.source_x = f.x;
            c.source_y = f.y;
            ASSERT_TRUE(lua.run(c, canonical[f.program], script_path(f.program))) << i;
        }
        const std::string what = "receiver #" + std::to_string(i);
        EXPECT_EQ(w.task_words(i)[3], 0u) << what;
        expect_same_motion(w.slot(i), c.p, what);
        pulled += std::fabs(c.p.a.z - before.a.z * 0.64f) > 1e-3f;
    }
    EXPECT_GT(pulled, 100);  // the gravity fields reach a good share of the receivers
}

}  // namespace
}  // namespace kr

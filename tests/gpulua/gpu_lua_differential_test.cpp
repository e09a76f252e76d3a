// The six demo programs on the GPU against the same scripts in a LuaHost
// whose API names read and write a host copy of each projectile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "gpulua/neighbor_lowering.h"
#include "lua_host_projectile.h"
#include "task_kernel_world.h"

namespace kr {
namespace {

constexpr uint32_t kPlainType = 0, kReceiverType = 1;
// Bits 29 and 30 of the type flags; the receiver type has both set and the plain type has neither.
constexpr uint32_t kReceives = 3u << 29;
constexpr uint32_t kProjectiles = 1200;
constexpr uint32_t kEntities = 8;
constexpr int32_t kEntityGone = 8;  // bit 3 of st.w
constexpr uint32_t kSolidMaterial = 1;
using test::CpuProjectile;
using test::LuaRunner;

// Programs count from 1 and the table from 0, so program 0 must not be passed.
std::string script_path(uint32_t program) { return std::string(gpu_lua_script_table[program - 1].path); }

// The six demo programs as the program set builds them: 3 to 6 by canonical text.
test::TaskKernelWorld& world() {
    // Built on first use and then shared by both tests, which is why each of them starts with
    // clear().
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
    // A material takes 3 x 4 words, so material 1 starts at word 12 and this sets word 13.
    w.mats.as<uint32_t>()[kSolidMaterial * 3 * 4 + 1] = 1;
    std::bernoulli_distribution rock(0.15);
    for (int i = 0; i < 64 * 64; ++i) w.cells.as<uint32_t>()[i] = rock(random) ? kSolidMaterial : 0;
}

// The divisor is at least 1, so small values are compared by absolute difference. With the 1e-4
// limit below, a value of 500 may be off by 0.05 and a value of 0.01 by 0.0001.
float relative_error(float gpu, float cpu) { return std::fabs(gpu - cpu) / std::max(1.0f, std::fabs(cpu)); }

void expect_same_motion(const FProj& gpu, const FProj& cpu, const std::string& what) {
    const float pairs[][2] = {
        {gpu.a.x, cpu.a.x}, {gpu.a.y, cpu.a.y}, {gpu.a.z, cpu.a.z}, {gpu.a.w, cpu.a.w}, {gpu.b.z, cpu.b.z}};
    for (const auto& pair : pairs) EXPECT_LE(relative_error(pair[0], pair[1]), 1e-4f) << what;
}

// Each projectile is set up twice from the same random values, once in its GPU slot and once as a
// host copy. The kernel runs all slots in one go, then the script runs on each copy and the two
// results are compared.
TEST(GpuLuaDifferential, RegisterMachineProgramsWithAndWithoutOwners) {
    test::TaskKernelWorld& w = world();
    LuaRunner lua;
    for (uint32_t program = 1; program <= 2; ++program) {
        // A fixed seed for each program repeats the same scene on every run.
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
        // The codes run from 0 to 9: 0 is no shooter, 1 to 8 name slots 0 to 7, and 9 names slot
        // 8, where no entity was placed.
        std::uniform_int_distribution<int> shooter(0, kEntities + 1);
        for (uint32_t i = 0; i < kProjectiles; ++i) {
            FProj& p = w.live(i, kPlainType, static_cast<int32_t>(i + 1), position(random), position(random));
            p.a.z = speed(random);
            p.a.w = speed(random);
            p.b.z = 0.1f;
            p.e.x = angle(random);
            p.e.z = static_cast<float>(shooter(random));  // code 0: no shooter; k: entity slot k - 1
            // The task names its projectile by the same id, i + 1, that the slot was given, and
            // carries the frame the kernel is run with.
            w.set_task(i, i + 1, frame, lua_tasks::pending_state(program), 0);

            CpuProjectile& c = cpu[i];
            c.p = p;
            c.world = &w;
            const int owner = static_cast<int>(p.e.z) - 1;
            // The host copy needs the owner the GPU side is expected to find: a slot below the
            // count of 7 that is not the gone slot 6. The id is stored as slot + 1 because 0 means
            // no owner.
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
            // Word 2 must have left the pending state for 2, or the task was not run. Word 3 is
            // the fault code, 0 for none.
            ASSERT_EQ(task[2], 2u) << what;
            with_owner += c.owner_id != 0;
            // Owner id 6 is slot 5, the distant caster.
            if (program == 2 && c.owner_id == 6.0f) {
                // Checked apart: the refused ray faults on the GPU and raises on the CPU.
                EXPECT_EQ(task[3], 15u) << what;
                EXPECT_FALSE(ok) << what;
                refused += task[3] == 15u;
                continue;
            }
            // Near a threshold, a rounding difference between GPU and CPU could take another
            // branch, so these results are not compared.
            if (c.near_threshold) {
                ++skipped;
                continue;
            }
            EXPECT_EQ(task[3], 0u) << what;
            EXPECT_TRUE(ok) << what;
            expect_same_motion(w.slot(i), c.p, what);
        }
        // Codes 1 to 6 out of 0 to 9 give a usable owner, about 720 of 1200 projectiles. The two
        // bounds make sure that both situations are well represented.
        EXPECT_GT(with_owner, 300) << path;
        EXPECT_LT(with_owner, static_cast<int>(kProjectiles) - 300) << path;
        if (program == 2) {
            EXPECT_GT(refused, 50);
        }
        // Fewer than 60 of the 1200 may be skipped, so the comparison cannot quietly shrink to
        // nothing.
        EXPECT_LT(skipped, static_cast<int>(kProjectiles) / 20) << path;
    }
}

// Nine fields act on every receiver in one kernel run. The host does the same with nine script
// runs on one copy, in list order, each starting from the motion the last one left.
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
    // The header entry gives the number of fields, 9, and the frame they belong to.
    w.set_task(lua_tasks::kHeaderEntry, std::size(programs), frame, 0, 0);
    for (const uint32_t program : programs) {
        const Field f{program, position(random), position(random)};
        uint32_t x, y;
        // Task entries hold plain words, so the coordinates are copied bit for bit; a conversion
        // to uint32_t would cut 12.7 down to 12.
        std::memcpy(&x, &f.x, 4);
        std::memcpy(&y, &f.y, 4);
        // A field takes two consecutive entries, so field 4 starts at kFirstFieldEntry + 8.
        // fields.size() is the index of the field being written, so the push_back has to come
        // after both calls.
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
        // Counts receivers whose a.z is not simply 0.64 times its starting value, so the test
        // cannot pass with fields that pull nothing.
        pulled += std::fabs(c.p.a.z - before.a.z * 0.64f) > 1e-3f;
    }
    EXPECT_GT(pulled, 100);  // the gravity fields reach a good share of the receivers
}

}  // namespace
}  // namespace kr

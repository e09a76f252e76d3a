// The GPU Lua kernel on lavapipe: neighbour fields, periodic programs, tasks
// and owners through the real task kernel; the register machine's results
// through a probe that keeps every program's whole result.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "entities/entity_state.h"
#include "gpu/spirv.h"
#include "task_kernel_world.h"

namespace kr {
namespace {

// Runs short Lua programs through the real task kernel and through a probe, and reads their
// effects from the projectile records and task words. All tests share one world, so a test that
// runs something clears it, then sets projectiles, fields or tasks, and only then starts the run.
// The programs report through velocity and gravity, which the record holds divided by 60 and 3600:
// the 60 added to vx here shows up as 1 in a.z, so a.z counts the runs.
constexpr const char* kCount = R"(local id = GetUpdatedEntityID()
local c = EntityGetFirstComponent(id, "VelocityComponent")
local vx, vy = ComponentGetValueVector2(c, "mVelocity")
ComponentSetValueVector2(c, "mVelocity", vx + 60, vy)
)";
// The factors 60 and 3600 cancel the record's scaling, so the owner's id, x and y can be read as
// plain numbers from a.z, a.w and b.z.
constexpr const char* kOwner = R"(local id = GetUpdatedEntityID()
local who = ComponentGetValue2(EntityGetFirstComponent(id, "ProjectileComponent"), "mWhoShot")
local ox, oy = EntityGetTransform(who)
local c = EntityGetFirstComponent(id, "VelocityComponent")
ComponentSetValueVector2(c, "mVelocity", who * 60, ox * 60)
ComponentSetValue2(c, "gravity_y", oy * 3600)
)";
constexpr const char* kPowersThenFault = R"(local id = GetUpdatedEntityID()
local x, y = EntityGetTransform(id)
local c = EntityGetFirstComponent(id, "VelocityComponent")
EntityApplyTransform(id, x ^ (1 / 3), y ^ 3)
ComponentSetValueVector2(c, "mVelocity", "10" + 1, (x * 0) ^ 0)
local bad = "abc" + 1
ComponentSetValue2(c, "gravity_y", 7)
)";
// y comes from the record, so the test can hand in a negative zero at run time.
constexpr const char* kArctangents = R"(local id = GetUpdatedEntityID()
local x, y = EntityGetTransform(id)
local c = EntityGetFirstComponent(id, "VelocityComponent")
ComponentSetValueVector2(c, "mVelocity", math.atan2(0, -1) * 60, math.atan2(y, -1) * 60)
ComponentSetValue2(c, "gravity_y", math.atan2(1, 0) * 3600)
)";
constexpr const char* kEndless = R"(local n = 0
while true do
    n = n + 1
end
)";

constexpr uint32_t kFieldType = 1, kPeriodicType = 2, kPlainType = 3;
// Sets bits 29 and 30 of a type's flags. The plain type is given no flags, and the field test
// expects it to stay untouched.
constexpr uint32_t kReceives = 3u << 29;

// The world is built at the first call and then kept, so the programs are set up once for all
// tests. Programs 1 and 3 have the same text, but the fields use 3, which has a case in the
// neighbour dispatch.
test::TaskKernelWorld& world() {
    static test::TaskKernelWorld w({{1, {"test/count.lua", kCount}},
                                    {2, {"test/owner.lua", kOwner}},
                                    {3, {"test/count_field.lua", kCount}},
                                    {4, {"test/powers.lua", kPowersThenFault}},
                                    {5, {"test/arctangents.lua", kArctangents}},
                                    {6, {"test/endless.lua", kEndless}}});
    w.set_type_flags(kFieldType, kReceives);
    // With these flags a projectile of the type runs every third frame without a task being set
    // for it, as the periodic test expects.
    w.set_type_flags(kPeriodicType, (1u << 20) | (3u << 21));
    return w;
}

// f fields of program 3 at (0, 0), from the given source.
void add_fields(test::TaskKernelWorld& w, uint32_t count, uint32_t frame, uint32_t source_slot = 0,
                uint32_t source_serial = 0, uint32_t self_flag = 0) {
    // The header keeps the count as asked, while the loop writes at most kMaxFields fields. With
    // 700 the kernel itself has to stop at the limit.
    w.set_task(lua_tasks::kHeaderEntry, count, frame, 0, 0);
    for (uint32_t f = 0; f < std::min(count, lua_tasks::kMaxFields); ++f) {
        // A field takes two entries, so field f starts at 2 * f: first the position and program,
        // then the source's slot, serial and self flag.
        w.set_task(lua_tasks::kFirstFieldEntry + 2 * f, 0, 0, 3, 0);
        w.set_task(lua_tasks::kFirstFieldEntry + 2 * f + 1, source_slot, source_serial, self_flag, 0);
    }
}

using Words = std::vector<uint32_t>;

TEST(GpuLuaTaskKernel, TheShaderDeclaresExactlyTheGpuLuaBindings) {
    const std::vector<uint32_t> words = compile_glsl_to_spirv(world().set.glsl, test::kNativeCompiler);
    // The whole list is compared, so an extra binding fails as well as a missing one.
    EXPECT_EQ(spirv_bindings(words, "gpu_lua"), (std::vector<uint32_t>{0, 22, 23, 33, 36, 64, 68}));
}

TEST(GpuLuaTaskKernel, FieldsOfTheCurrentFrameApplyUpTo512) {
    test::TaskKernelWorld& w = world();
    w.clear();
    w.live(0, kFieldType, 7);
    w.live(1, kPlainType, 8);
    add_fields(w, 700, 5);
    w.run_kernel(5);
    // Each applied field runs program 3 once and adds 1, so 700 requested fields give 512.
    EXPECT_FLOAT_EQ(w.slot(0).a.z, 512.0f);
    EXPECT_FLOAT_EQ(w.slot(1).a.z, 0.0f);  // its type receives no fields

    // Placing the projectile again resets its record; a result of 0 then shows that the old fields
    // did nothing.
    w.live(0, kFieldType, 7);
    add_fields(w, 700, 4);  // last frame's fields
    w.run_kernel(5);
    EXPECT_FLOAT_EQ(w.slot(0).a.z, 0.0f);
}

TEST(GpuLuaTaskKernel, ASourceSkipsItsOwnFieldOnlyWithTheFlag) {
    test::TaskKernelWorld& w = world();
    for (const uint32_t flag : {1u, 0u}) {
        w.clear();
        w.live(0, kFieldType, 7);
        w.live(1, kFieldType, 8);
        // The source is given as slot + 1, so 1 with serial 7 names slot 0, and the default 0 is
        // left for no source.
        add_fields(w, 1, 5, 1, 7, flag);  // the field of slot 0's projectile
        w.run_kernel(5);
        EXPECT_FLOAT_EQ(w.slot(0).a.z, flag ? 0.0f : 1.0f) << flag;
        EXPECT_FLOAT_EQ(w.slot(1).a.z, 1.0f) << flag;
    }
}

TEST(GpuLuaTaskKernel, ATaskRunsInItsFrameAndGoesStaleLater) {
    test::TaskKernelWorld& w = world();
    w.clear();
    w.live(2, kPlainType, 9);
    // The task is for frame 10 but the kernel runs frame 11, so the program must not run although
    // the serial fits.
    w.set_task(2, 9, 10, lua_tasks::pending_state(1), 0);
    w.live(3, kPlainType, 12);
    w.set_task(3, 11, 11, lua_tasks::pending_state(1), 0);  // a serial of another projectile
    w.live(4, kPlainType, 5);
    w.set_task(4, 5, 11, lua_tasks::pending_state(1), 0);
    w.run_kernel(11);
    // The words are serial, frame, state and fault. The state becomes 2 whether or not the program
    // ran; the last word tells the cases apart, 13 for a stale task and 0 for a finished one.
    EXPECT_EQ(w.task_words(2), (Words{9, 10, 2, 13}));
    EXPECT_EQ(w.task_words(3), (Words{11, 11, 2, 13}));
    EXPECT_EQ(w.task_words(4), (Words{5, 11, 2, 0}));
    EXPECT_FLOAT_EQ(w.slot(2).a.z, 0.0f);
    EXPECT_FLOAT_EQ(w.slot(4).a.z, 1.0f);
}

TEST(GpuLuaTaskKernel, PeriodicTypesRunOnTheirFramesInsideTheMargin) {
    test::TaskKernelWorld& w = world();
    w.clear();
    w.live(0, kPeriodicType, 4, 30, 30);
    w.live(1, kPeriodicType, 4, -127, 30);      // inside the 128-cell margin
    w.live(2, kPeriodicType, 4, -129, 30);      // beyond it
    w.live(3, kPeriodicType, 4, 30, 64 + 129);  // below the window, beyond the margin
    FProj& handed = w.live(5, kPeriodicType, 4, 30, 30);
    // Type, serial and place are those of slot 0, so only this flag can keep the projectile from
    // running.
    handed.d.z = fproj_flag::handed_over;
    std::vector<int> ran;
    // With serial 4, frames 5 and 8 give sums 9 and 12, which 3 divides; the other frames up to 10
    // do not. A run is noticed by the change in a.z.
    for (int frame = 5; frame <= 10; ++frame) {
        const float before = w.slot(0).a.z;
        w.run_kernel(frame);
        if (w.slot(0).a.z != before) ran.push_back(frame);
    }
    EXPECT_EQ(ran, (std::vector<int>{5, 8}));  // (frame + serial) % 3 == 0
    // A periodic run leaves its result in the task words too, and the idle frames 9 and 10 do not
    // overwrite it.
    EXPECT_EQ(w.task_words(0), (Words{4, 8, 2, 0}));
    EXPECT_FLOAT_EQ(w.slot(1).a.z, 2.0f);
    EXPECT_FLOAT_EQ(w.slot(2).a.z, 0.0f);
    EXPECT_FLOAT_EQ(w.slot(3).a.z, 0.0f);
    EXPECT_FLOAT_EQ(w.slot(5).a.z, 0.0f);
}

TEST(GpuLuaTaskKernel, AnOwnerCountsOnlyInsideTheSlotCountAndWhileNotFreed) {
    test::TaskKernelWorld& w = world();
    w.set_entity(2, 5, 6, 0);
    // The owner is entity slot 2, so a count of 3 just includes it and a count of 2 just leaves it
    // out. With a count of 4 it is in range, and only the freed flag removes it.
    const struct {
        int32_t slots;
        int32_t st_w;
        float who, x, y;
    } cases[] = {{4, 0, 3, 5, 6}, {2, 0, 0, 0, 0}, {3, 0, 3, 5, 6}, {4, ent_flag::freed, 0, 0, 0}};
    for (const auto& c : cases) {
        w.clear();
        w.set_entity_count(c.slots);
        w.set_entity(2, 5, 6, c.st_w);
        FProj& p = w.live(0, kPlainType, 3);
        // Stored as slot + 1, the same number the script gets as the owner's id; 0 means no owner.
        p.e.z = 3;  // GPU entity slot 2
        w.set_task(0, 3, 1, lua_tasks::pending_state(2), 0);
        w.run_kernel(1);
        // An owner that does not count is no fault: the program still finishes with 0 in the last
        // word and reads id and position as zeros.
        EXPECT_EQ(w.task_words(0), (Words{3, 1, 2, 0}));
        EXPECT_FLOAT_EQ(w.slot(0).a.z, c.who) << c.slots << " " << c.st_w;
        EXPECT_FLOAT_EQ(w.slot(0).a.w, c.x);
        EXPECT_FLOAT_EQ(w.slot(0).b.z, c.y);
    }
}

TEST(GpuLuaTaskKernel, ProgramsOutsideTheDispatchFault14) {
    test::TaskKernelWorld& w = world();
    w.clear();
    // In the probe the third task word is the program and the fourth selects the neighbour
    // dispatch. Programs 0 and 7 lie outside 1 to 6, and 1 and 2 have no neighbour case, so these
    // give 14; 3 and 6 do run there.
    const struct {
        uint32_t program, neighbour;
        Words result;
    } cases[] = {{0, 0, {14, 0, 0, 0}}, {7, 0, {14, 0, 0, 0}}, {1, 1, {14, 0, 0, 0}},
                 {2, 1, {14, 0, 0, 0}}, {3, 1, {0, 0, 0, 0}},  {6, 1, {4, 0, 1, 0}}};
    for (uint32_t i = 0; i < std::size(cases); ++i) w.set_task(i, 0, 0, cases[i].program, cases[i].neighbour);
    // The probe writes each result over the task entry that asked for it: fault, line, then a 1 if
    // the fault arose inside a program.
    w.run_probe();
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        Words r = w.task_words(i);
        if (cases[i].result[0] == 4) r[1] = 0;  // the loop's line is checked below
        EXPECT_EQ(r, cases[i].result) << cases[i].program << "/" << cases[i].neighbour;
    }
}

TEST(GpuLuaTaskKernel, TheRegisterMachineFollowsLuaAtItsEdges) {
    test::TaskKernelWorld& w = world();
    w.clear();
    w.live(0, kPlainType, 1, -8, -2);
    w.set_task(0, 0, 0, 4, 0);
    w.live(1, kPlainType, 1, 0, -0.0f);
    w.set_task(1, 0, 0, 5, 0);
    // Program 6 touches no projectile, so slot 2 needs no live one.
    w.set_task(2, 0, 0, 6, 0);
    w.run_probe();

    // (-8) ^ (1/3) is NaN, (-2) ^ 3 is -8, "10" + 1 is 11, 0 ^ 0 is 1; then "abc" + 1
    // faults on line 6 and the writes made before it stay.
    const FProj& powers = w.slot(0);
    // NaN equals nothing, itself included, so it needs its own check instead of a comparison.
    EXPECT_TRUE(std::isnan(powers.a.x));
    EXPECT_FLOAT_EQ(powers.a.y, -8.0f);
    // The record holds velocity divided by 60, so multiplying gives back the number the script
    // wrote.
    EXPECT_FLOAT_EQ(powers.a.z * 60, 11.0f);
    EXPECT_FLOAT_EQ(powers.a.w * 60, 1.0f);
    // Still 0, since the write of 7 comes after the fault.
    EXPECT_FLOAT_EQ(powers.b.z, 0.0f);
    EXPECT_EQ(w.task_words(0), (Words{1, 6, 1, 0}));

    // atan2 at zeros: (0, -1) gives pi, (-0, -1) gives -pi (the -0 read from the record), (1, 0) gives pi / 2.
    const FProj& arctangents = w.slot(1);
    // The script multiplied by 60 and the record divides by it, so the angle is read directly.
    EXPECT_NEAR(arctangents.a.z, std::numbers::pi, 1e-5);
    EXPECT_NEAR(arctangents.a.w, -std::numbers::pi, 1e-5);
    EXPECT_NEAR(arctangents.b.z, std::numbers::pi / 2, 1e-5);
    EXPECT_EQ(w.task_words(1), (Words{0, 0, 0, 0}));

    // An endless loop runs out of its budget on a line of the loop.
    const Words endless = w.task_words(2);
    // Fault 4 is the spent budget. Which instruction uses up the last of it is left open, so each
    // line of the loop, 2 to 4, is accepted.
    EXPECT_EQ(endless[0], 4u);
    EXPECT_GE(endless[1], 2u);
    EXPECT_LE(endless[1], 4u);
    EXPECT_EQ(endless[2], 1u);
    EXPECT_EQ(endless[3], 0u);
}

}  // namespace
}  // namespace kr

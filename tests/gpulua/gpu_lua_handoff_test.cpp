// The queueing hook: projectile programs write their task into the slot's
// LuaTasks entry, neighbour programs list a field, and every condition the
// GPU cannot meet leaves the run to the CPU.
#include <bit>
#include <functional>
#include <utility>

#include "entities/entity_switches.h"
#include "handoff_fixture.h"
#include "spells/projectile_types.h"

namespace {

using kr::test::kCloudScript;
using kr::test::kGravityScript;
using kr::test::kGrenadeScript;
using Fixture = kr::test::HandoffFixture;

// The fixture is a base of its own, so the table tests can also build a fresh one for each case.
struct GpuLuaHandoff : ::testing::Test, Fixture {};

TEST_F(GpuLuaHandoff, ACurrentCloudTwinWritesItsTaskAtItsSlot) {
    const int cloud = spawn("data/e/cloud.xml");
    live_twin(cloud, 5, 77);
    EXPECT_TRUE(run(cloud, kCloudScript));
    ASSERT_EQ(writes.size(), 1u);
    // A task is four 32-bit words, 16 bytes, so slot 5 starts at byte 80.
    EXPECT_EQ(writes[0].first, 5u * 16);
    // The words are the twin's id, the current frame 40, the pending state and 0. 513 is 2 x 256 +
    // 1, against 257 = 1 x 256 + 1 for the grenade script below.
    EXPECT_EQ(words_at(5 * 16), (std::vector<uint32_t>{77, 40, 513, 0}));
    ASSERT_EQ(h.batch.size(), 1u);
    // The batch remembers entity and script, which is what a later replay on the CPU needs.
    EXPECT_EQ(h.batch[0].entity, cloud);
    EXPECT_EQ(h.batch[0].file, kCloudScript);
    EXPECT_TRUE(cpu_runs.empty());

    // A second enabled LuaComponent keeps the entity's scripts on the CPU.
    world.add_component(cloud, "LuaComponent", {{"script_source_file", "data/scripts/other.lua"}});
    EXPECT_FALSE(run(cloud, kCloudScript));
    EXPECT_EQ(writes.size(), 1u);
}

TEST_F(GpuLuaHandoff, ProjectileProgramsDeclineWhatTheGpuCannotRun) {
    struct Case {
        const char* name;
        std::function<void(Fixture&, int cloud)> change;
        bool gpu;
    };
    // Each case changes one thing in a setup that would be queued. A value of 2 for
    // enable_coroutines is accepted where 1 is not, an empty event script counts as none, and a
    // slot whose id reads 78 no longer belongs to the twin made with 77.
    const std::vector<Case> cases = {
        {"plain", [](auto&, int) {}, true},
        {"coroutines 2", [](auto& t, int c) { t.world.find_component(t.lua_of(c))->fields["enable_coroutines"] = "2"; },
         true},
        {"coroutines 1", [](auto& t, int c) { t.world.find_component(t.lua_of(c))->fields["enable_coroutines"] = "1"; },
         false},
        {"run once", [](auto& t, int c) { t.world.find_component(t.lua_of(c))->fields["remove_after_executed"] = "1"; },
         false},
        {"event script",
         [](auto& t, int c) { t.world.find_component(t.lua_of(c))->fields["script_damage_received"] = "data/x.lua"; },
         false},
        {"empty event script",
         [](auto& t, int c) { t.world.find_component(t.lua_of(c))->fields["script_damage_received"] = ""; }, true},
        {"no twin", [](auto& t, int) { t.fx.p.twins.records.clear(); }, false},
        {"slot taken over", [](auto& t, int) { t.fx.read[5].d.w = 78; }, false},
        {"killed", [](auto& t, int) { t.fx.read[5].d.z = kr::fproj_flag::killed; }, false},
        {"no read-back", [](auto& t, int) { t.fx.p.twin_services.read = nullptr; }, false},
        {"GPU Lua off", [](auto& t, int) { t.h.on = false; }, false},
        {"replaying", [](auto& t, int) { t.h.replaying = true; }, false},
        {"dead", [](auto& t, int c) { t.world.find_entity(c)->alive = false; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hides the test's own fixture, so one case's changes and writes cannot leak into the
        // next.
        Fixture t;
        const int cloud = t.spawn("data/e/cloud.xml");
        t.live_twin(cloud, 5, 77);
        // Applied after the twin is made, since several cases undo part of it.
        c.change(t, cloud);
        EXPECT_EQ(t.run(cloud, kCloudScript), c.gpu);
        // The return value, the write and the batch entry have to agree; otherwise a script could
        // run on both sides or on neither.
        EXPECT_EQ(t.writes.size(), c.gpu ? 1u : 0u);
        EXPECT_EQ(t.h.batch.size(), c.gpu ? 1u : 0u);
    }
    // A function call or arguments stay on the CPU.
    const int cloud = spawn("data/e/cloud.xml");
    live_twin(cloud, 5, 77);
    // The twin is current here, so the named function and then the argument are the only reasons
    // left to decline.
    EXPECT_FALSE(world.run_script(cloud, lua_of(cloud), kCloudScript, "on_hit", {}));
    EXPECT_FALSE(world.run_script(cloud, lua_of(cloud), kCloudScript, "", {kr::LVal::number(1.0)}));
    EXPECT_TRUE(writes.empty());
}

TEST_F(GpuLuaHandoff, AntiGravityNeedsTheShooterInTheProjectileSlot) {
    const int shooter = world.create_entity("caster");
    world.find_entity(shooter)->gpu_slot = 3;
    const int grenade = spawn("data/e/grenade.xml");
    world.find_component(world.get_components(grenade, "ProjectileComponent", "", true)[0])->fields["mWhoShot"] =
        std::to_string(shooter);
    live_twin(grenade, 9, 12);

    fx.read[9].e.z = 3;  // names GPU slot 2, not the shooter's
    EXPECT_FALSE(run(grenade, kGrenadeScript));
    // e.z holds the shooter's slot plus one, so 4 names slot 3.
    fx.read[9].e.z = 4;
    EXPECT_TRUE(run(grenade, kGrenadeScript));
    EXPECT_EQ(words_at(9 * 16), (std::vector<uint32_t>{12, 40, 257, 0}));

    // Slots 0 to 2 are in use, which leaves out slot 3.
    entity_slots = 3;  // the shooter's slot is past the slots in use
    EXPECT_FALSE(run(grenade, kGrenadeScript));
    // Restored so that the next refusal comes from the shooter's death alone.
    entity_slots = 8;
    world.kill_entity(shooter);
    EXPECT_FALSE(run(grenade, kGrenadeScript));
    // The three refused runs went to the CPU; the accepted one did not.
    EXPECT_EQ(cpu_runs.size(), 3u);
}

TEST_F(GpuLuaHandoff, NeighbourFieldsCarryTheSourceAndGoToTheCpuAtCapacity) {
    const int well = spawn("data/e/well.xml", 100.5, -20);
    live_twin(well, 6, 31);  // the well is itself a GPU projectile
    ASSERT_TRUE(run(well, kGravityScript));
    ASSERT_EQ(h.fields.size(), 1u);
    const kr::lua_tasks::NeighborField& f = h.fields[0];
    // Coordinates travel as float bits in integer words. Both values are exact in single
    // precision, so they can be compared without tolerance.
    EXPECT_EQ(std::bit_cast<float>(f.data[0]), 100.5f);
    EXPECT_EQ(std::bit_cast<float>(f.data[1]), -20.0f);
    EXPECT_EQ(f.data[2], 3u);
    // The source slot is stored one up, 6 as 7, and is followed by the twin's id 31.
    EXPECT_EQ(std::vector<uint32_t>(f.source, f.source + 4), (std::vector<uint32_t>{7, 31, 1, 0}));
    EXPECT_TRUE(writes.empty());  // fields go up with the frame's header

    // The old setting is kept so that it can be put back once the message has been captured.
    const bool log = std::exchange(kr::entity_switches().script_log, true);
    // Captured only to be dropped, so that output from filling the list does not mix with the text
    // searched below.
    testing::internal::CaptureStdout();
    // One field is already listed, so 511 more runs fill the list to 512.
    for (uint32_t i = 1; i < kr::lua_tasks::kMaxFields; ++i) ASSERT_TRUE(run(well, kGravityScript));
    EXPECT_EQ(h.fields.size(), 512u);
    (void)testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    // The 513th: the 512 listed runs and itself on the CPU.
    EXPECT_FALSE(run(well, kGravityScript));
    const std::string out = testing::internal::GetCapturedStdout();
    kr::entity_switches().script_log = log;
    EXPECT_NE(out.find("GPU Lua neighbor capacity reached; replaying whole batch on CPU\n"), std::string::npos);
    EXPECT_EQ(cpu_runs.size(), 513u);
    // Both lists must be emptied, or the GPU would repeat the runs the CPU has just done.
    EXPECT_TRUE(h.fields.empty());
    EXPECT_TRUE(h.batch.empty());
    // The rest of the frame declines; the next frame takes fields again.
    EXPECT_FALSE(run(well, kGravityScript));
    world.set_frame(41);
    EXPECT_TRUE(run(well, kGravityScript));
}

TEST_F(GpuLuaHandoff, NeighbourProgramsDecline) {
    struct Case {
        const char* name;
        std::function<void(Fixture&, int well)> change;
    };
    // These programs are stricter than the projectile ones: enable_coroutines of 2 is declined
    // here. A single projectile without a twin is enough to decline, and the last case keeps the
    // script's path but replaces its text.
    const std::vector<Case> cases = {
        {"coroutines 2",
         [](auto& t, int w) { t.world.find_component(t.lua_of(w))->fields["enable_coroutines"] = "2"; }},
        {"init function",
         [](auto& t, int w) { t.world.find_component(t.lua_of(w))->fields["call_init_function"] = "1"; }},
        {"an untwinned projectile", [](auto& t, int) { t.spawn("data/e/stray.xml"); }},
        {"a changed source", [](auto& t, int) { t.fx.wak->set_override(kGravityScript, {'x'}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture t;
        const int well = t.spawn("data/e/well.xml");
        c.change(t, well);
        EXPECT_FALSE(t.run(well, kGravityScript));
        EXPECT_TRUE(t.h.fields.empty());
    }
}

TEST_F(GpuLuaHandoff, TwinsInSyncFollowTheTaggedProjectiles) {
    const kr::ProjectileKind& kind = fx.p.kinds->get("data/e/cloud.xml");
    const int type = fx.p.system->types().register_type(kind);
    const int cloud = spawn("data/e/cloud.xml");
    EXPECT_FALSE(kr::projectile_twins_in_sync(h, true));  // tagged, no twin
    live_twin(cloud, 2, 5);
    // The read-back record must also carry the registered type, not only the right id.
    fx.read[2].d.x = type;
    EXPECT_EQ(kr::projectile_twins_in_sync(h, true), kind.tagged_projectile && kind.single_velocity);
    // Together with the comparison above, this pins the answer to true.
    ASSERT_TRUE(kind.tagged_projectile && kind.single_velocity);
    // Without force the frame's answer stands; a new frame looks again.
    fx.read[2].d.w = 6;
    EXPECT_TRUE(kr::projectile_twins_in_sync(h, false));
    world.set_frame(41);
    EXPECT_FALSE(kr::projectile_twins_in_sync(h, false));
}

}  // namespace

// The frame's GPU Lua batch before the simulation is recorded: the neighbour
// header and fields, the replay when the neighbour domain changed, a mod's
// changed watched source switching GPU Lua off, and the hit-liquid policies.
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/recording/gpu_lua_batch_stage.h"
#include "entities/entity_switches.h"
#include "gpu/hit_liquid.h"
#include "gpulua/handoff_fixture.h"
#include "spells/frame/hit_liquid_policies.h"
#include "spells/fx_tables.h"
#include "spells/projectile_types.h"

namespace {

using kr::test::kCloudScript;
using kr::test::kGravityScript;
using Fixture = kr::test::HandoffFixture;

struct GpuLuaFrameBatch : ::testing::Test, Fixture {
    // Runs the stage as tick 40, the number the header checks expect in their second word. The
    // callback is what the stage calls to give the projectiles back their CPU scripts when GPU Lua
    // has to go off.
    void step() {
        kr::run_gpu_lua_batch_stage(h, 40, [this] { kr::restore_cpu_scripts(fx.p); });
    }
};

TEST_F(GpuLuaFrameBatch, TheHeaderCarriesTheCountAndTheTickAndTheFieldsFollow) {
    step();
    // An empty batch still writes its header, with a count of 0, so a count from an earlier frame
    // cannot stay in the buffer.
    EXPECT_EQ(words_at(kr::lua_tasks::kHeaderOffset), (std::vector<uint32_t>{0, 40, 0, 0}));
    EXPECT_TRUE(words_at(kr::lua_tasks::kFieldsOffset).empty());

    // Forgetting the first step's writes lets the next checks see only what the second step
    // uploads.
    writes.clear();
    const int a = spawn("data/e/well.xml", 1, 2), b = spawn("data/e/well.xml", 3, 4);
    ASSERT_TRUE(run(a, kGravityScript));
    ASSERT_TRUE(run(b, kGravityScript));
    step();
    EXPECT_EQ(words_at(kr::lua_tasks::kHeaderOffset), (std::vector<uint32_t>{2, 40, 0, 0}));
    const std::vector<uint32_t> fields = words_at(kr::lua_tasks::kFieldsOffset);
    // Two fields of 8 words each, 64 bytes in all. Word 8 therefore starts the second field, and
    // it holds the x of 3 that well b was spawned with.
    ASSERT_EQ(fields.size(), 16u);
    EXPECT_EQ(std::memcmp(fields.data(), h.fields.data(), 64), 0);
    EXPECT_EQ(fields[8], std::bit_cast<uint32_t>(3.0f));
}

TEST_F(GpuLuaFrameBatch, AChangedNeighbourDomainReplaysTheFieldsOnTheCpu) {
    const int well = spawn("data/e/well.xml");
    ASSERT_TRUE(run(well, kGravityScript));
    spawn("data/e/stray.xml");  // a script's tag query would now find an untwinned projectile
    // The replay message is printed only for the script log, so the switch is turned on for this
    // step and its old value is put back afterwards.
    const bool log = std::exchange(kr::entity_switches().script_log, true);
    testing::internal::CaptureStdout();
    step();
    const std::string out = testing::internal::GetCapturedStdout();
    kr::entity_switches().script_log = log;
    EXPECT_NE(out.find("GPU Lua neighbor domain changed; replaying 1 fields on CPU\n"), std::string::npos);
    // The field already taken for the GPU is run once on the CPU instead. The batch is then empty
    // and the header counts 0, so the same pull is not applied a second time by the GPU.
    EXPECT_EQ(cpu_runs, (std::vector<std::string>{kGravityScript}));
    EXPECT_TRUE(h.batch.empty());
    EXPECT_EQ(words_at(kr::lua_tasks::kHeaderOffset), (std::vector<uint32_t>{0, 40, 0, 0}));
}

TEST_F(GpuLuaFrameBatch, AModsChangedGravityScriptSwitchesGpuLuaOffOnce) {
    fx.p.kinds->gpu_lua_enabled = true;
    fx.p.lazy.generated_world = true;
    const kr::ProjectileKind& grenade = fx.p.kinds->get("data/e/grenade.xml");
    ASSERT_GT(grenade.gpu_lua_mode, 0);
    const int type = fx.p.system->types().register_type(grenade);
    // A reference into the type table, not a copy: the check at the end reads the same word again
    // after the restore has rewritten it.
    const uint32_t& scripts = fx.p.system->tables->types[type].t[11].w[1];
    ASSERT_NE(scripts & (1u << 20), 0u);  // runs program 1 periodically
    // Two grenades exist only in the read-back, without an entity on the CPU. The restore has to
    // find them by their type and make a twin for each.
    for (const int slot : {3, 7}) {
        fx.read[size_t(slot)].d.x = type;
        fx.read[size_t(slot)].d.w = 100 + slot;
    }
    const int cloud = spawn("data/e/cloud.xml");
    live_twin(cloud, 5, 77);
    ASSERT_TRUE(run(cloud, kCloudScript));  // handed to the GPU earlier in the frame

    // The override replaces the gravity script, which no grenade or cloud ran in this test. A
    // change to a watched source is enough to switch everything off.
    fx.wak->set_override(kGravityScript, {'-', '-', '\n'});
    testing::internal::CaptureStderr();
    step();
    // The first step notices the change and restores the scripts. Clearing the writes here makes
    // the later check cover the second step alone, while standard error is captured across both to
    // show that the message is not repeated.
    writes.clear();
    step();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "GPU Lua source changed; restored CPU twins for data/scripts/projectiles/projectile_gravity.lua\n");
    EXPECT_FALSE(h.on);
    EXPECT_TRUE(writes.empty());                                    // no header once GPU Lua is off
    EXPECT_EQ(cpu_runs, (std::vector<std::string>{kCloudScript}));  // the cancelled run, once
    EXPECT_TRUE(h.batch.empty());

    // Every GPU projectile has its twin, the kinds and the type their CPU scripts.
    std::vector<int> twinned;
    // Filtering by file name leaves out twins of other entities, such as the cloud's.
    for (const kr::ProjectileTwin& t : fx.p.twins.records)
        if (world.find_entity(t.entity)->filename == "data/e/grenade.xml") twinned.push_back(t.slot);
    EXPECT_EQ(twinned, (std::vector<int>{3, 7}));
    EXPECT_EQ(grenade.gpu_lua_mode, 0);
    EXPECT_TRUE(grenade.needs_cpu_twin);
    EXPECT_EQ(scripts & (1u << 20), 0u);
    // A script offered after the switch-off is turned down, so its caller has to run it on the
    // CPU.
    EXPECT_FALSE(run(cloud, kCloudScript));
}

TEST_F(GpuLuaFrameBatch, AnOverrideWithTheSameTextKeepsGpuLuaOn) {
    // The override differs only in its line ends, CR LF, which must not count as a change of the
    // source.
    const std::string crlf = "-- pulls projectiles in\r\nlocal x = 1\r\n";
    fx.wak->set_override(kGravityScript, std::vector<uint8_t>(crlf.begin(), crlf.end()));
    const int well = spawn("data/e/well.xml");
    EXPECT_TRUE(run(well, kGravityScript));
    step();
    EXPECT_TRUE(h.on);
    EXPECT_EQ(words_at(kr::lua_tasks::kHeaderOffset), (std::vector<uint32_t>{1, 40, 0, 0}));
}

TEST_F(GpuLuaFrameBatch, HitLiquidPoliciesOfSlotsAndTypes) {
    kr::ProjectileTypes& types = fx.p.system->types();
    const int heavy = types.register_type(fx.p.kinds->get("data/e/heavy.xml"));
    const int plain = types.register_type(fx.p.kinds->get("data/e/plain.xml"));
    std::vector<uint8_t> buffer(kr::kHitLiquidBytes, 0);
    // The count of 2 means that slots 0 and 1 are in use; the registered types get their lanes
    // regardless of that count.
    kr::write_hit_liquid_policies(buffer.data(), 2, {}, &types);

    // Each type has a 16 byte entry, of which the first two floats are checked. They are copied
    // out with memcpy because the buffer is plain bytes.
    const auto type_lanes = [&](int j) {
        float lanes[2];
        std::memcpy(lanes, buffer.data() + kr::kHitLiquidProjectilesOffset + j * 16, sizeof lanes);
        return std::pair{lanes[0], lanes[1]};
    };
    EXPECT_EQ(type_lanes(heavy), (std::pair{1.0f, 1.0f}));
    EXPECT_EQ(type_lanes(plain).first, 3.0f);
    EXPECT_NEAR(type_lanes(plain).second, std::sqrt(0.2f), 1e-6);  // the default 0.025
    // The slots in use get the default profile; the others are left as they were.
    const kr::BleedProfile start;
    // Profiles are 80 bytes apart, so offset 80 is slot 1, the last one in use. Slot 2 begins at
    // 160, and its byte 52 must still be the zero the buffer was filled with.
    EXPECT_EQ(std::memcmp(buffer.data() + kr::kHitLiquidProfilesOffset + 80, &start, 80), 0);
    EXPECT_EQ(buffer[kr::kHitLiquidProfilesOffset + 2 * 80 + 52], 0);
}

}  // namespace

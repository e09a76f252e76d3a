// Torches over a read-back of the test's own: the check cell outside the
// read-back, smothering in water, and ignition attempts beside loose wood.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "behaviours/gpu_mirror.h"
#include "behaviours/torches.h"
#include "data/material_gpu.h"
#include "gpu_slots_fixture.h"

namespace kr {
namespace {

// These are material indices: they fill the cells and also pick the row in the records table,
// which has three rows with 0 as the empty material.
constexpr uint32_t kWater = 1, kLooseWood = 2;

// Sets one burning torch at (100, 100) over a grid that the tests fill with a single material, so
// the outcome does not depend on which nearby cell the torch checks.
struct TorchesTest : testing::Test {
    test::SlotsFixture f;
    std::vector<uint32_t> cells = std::vector<uint32_t>(1024 * 576, 0);
    std::vector<uint32_t> records = std::vector<uint32_t>(3 * kMaterialRecordWords, 0);
    std::mt19937 rng{99};
    std::vector<EditRecord> edits;
    int torch = 0, component = 0, fire = 0;

    void SetUp() override {
        // The kind sits in word 1 of a material's record. The rest stays zero.
        records[kWater * kMaterialRecordWords + 1] = kMatKindLiquid;
        records[kLooseWood * kMaterialRecordWords + 1] = kMatKindSandLiquid;
        torch = f.world.create_entity("torch");
        f.world.find_entity(torch)->x = 100;
        f.world.find_entity(torch)->y = 100;
        // The component starts without fields, so a test can tell a value written by a tick from
        // one that was there before.
        component = f.world.create_component(torch, "TorchComponent", {});
        fire = f.world.create_component(torch, "ParticleEmitterComponent", {{"_tags", "fire"}});
    }
    void fill(uint32_t material) { std::fill(cells.begin(), cells.end(), material); }
    // Looks the component up anew on each call and returns its live map, so a write through the
    // reference changes the torch itself.
    std::map<std::string, std::string>& fields() { return f.world.find_component(component)->fields; }
    // A field's text without creating it; "-" when the torch has none.
    std::string field(const char* name) {
        const auto it = fields().find(name);
        return it == fields().end() ? "-" : it->second;
    }
    // The edit list is handed over as it stands. A test that counts edits per tick has to clear it
    // first.
    void tick() {
        TorchesContext c{
            .slots = f.slots, .cells = cells.data(), .material_records = records, .rng = rng, .edits = edits};
        run_torches(c);
    }
};

TEST_F(TorchesTest, ACheckCellOutsideTheReadBackChangesNothing) {
    fill(kWater);
    // The grid is 1024 cells wide, so 1030 is past its right edge. It is full of water, so a
    // wrapped or clamped read would start to smother the torch and change its fields.
    f.world.find_entity(torch)->x = 1030;
    const auto before = fields();
    tick();
    EXPECT_EQ(fields(), before);
}

TEST_F(TorchesTest, WaterPutsItOutAfterFiveBlockedTicks) {
    fill(kWater);
    std::vector<bool> fire_on;
    for (int i = 0; i < 5; ++i) {
        // The field is missing before the first tick and reads "1" before the second to fifth, so
        // the torch counts as on through four blocked ticks and goes out on the fifth.
        EXPECT_EQ(field("mIsOn"), i == 0 ? "-" : "1") << "tick " << i;
        tick();
        fire_on.push_back(f.world.is_component_enabled(fire));
    }
    EXPECT_EQ(field("mFramesSuffocated"), "5");
    EXPECT_EQ(field("mIsOn"), "0");
    // The flame component is switched off on the second blocked tick, three ticks before mIsOn
    // turns to "0". The two must not be treated as one state.
    EXPECT_EQ(fire_on, (std::vector<bool>{true, false, false, false, false})) << "off from s = 2";
}

TEST_F(TorchesTest, IgnitionAttemptsBesideLooseWood) {
    fill(kLooseWood);
    int ticks_with_edit = 0;
    constexpr int kTicks = 3000;
    for (int i = 0; i < kTicks; ++i) {
        // Resetting these fields makes each round start from the same burning torch. Otherwise
        // blocked ticks could add up over the 3000 rounds and put it out.
        fields()["mFramesSuffocated"] = "0";
        fields()["mIsOn"] = "1";
        fields()["mFireIsBurningPrev"] = "1";
        edits.clear();
        tick();
        if (!edits.empty()) {
            ++ticks_with_edit;
            EXPECT_EQ(edits[0].mode, 11.0f);
            EXPECT_EQ(edits[0].material, 5.0f);
        }
    }
    // The bounds are 360 and 540 of 3000 ticks, which puts the rate near 15 percent. The generator
    // is seeded, so the count is the same on each run with the same sequence of draws.
    EXPECT_GT(ticks_with_edit, kTicks * 12 / 100);
    EXPECT_LT(ticks_with_edit, kTicks * 18 / 100);
    fields()["mFireIsBurningPrev"] = "0";
    edits.clear();
    tick();
    EXPECT_TRUE(edits.empty()) << "no attempt from a torch that did not burn";
}

// The fire's light goes dark with its component, and shines again with it.
TEST_F(TorchesTest, ALightShinesWhileItsComponentIsEnabled) {
    const int lamp = f.add_entity(test::record_of_kind(EntityKind::part, 10, 10));
    const int light = f.world.create_component(lamp, "LightComponent", {{"_tags", "fire"}});
    const int slot = f.world.find_entity(lamp)->gpu_slot;
    // The second light belongs to the next slot, so a sync that did not match by slot would darken
    // it too.
    f.table.lights = {{.slot = slot, .radius = 20}, {.slot = slot + 1, .radius = 5}};
    f.world.set_component_enabled(light, false);
    // The light table follows the component through this call, so it has to come after the
    // component is switched and before the table is read.
    sync_light_visibility(f.slots, lamp);
    EXPECT_FALSE(f.table.lights[0].shown);
    EXPECT_TRUE(f.table.lights[1].shown) << "another slot's light";
    f.world.set_component_enabled(light, true);
    sync_light_visibility(f.slots, lamp);
    EXPECT_TRUE(f.table.lights[0].shown);
}

}  // namespace
}  // namespace kr

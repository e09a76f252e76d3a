// The status table: rows from status_list.lua, the materials' status data, stain updates with their
// decay and cooldowns, ingestion, and the game effects that the sync starts and ends.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "behaviours/status_effects.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entity_test_support.h"
#include "lua/lua_host.h"
#include "lua/script_loading.h"

namespace kr {
namespace {

constexpr int kWater = 1, kBlood = 2, kBroth = 3, kStone = 4;

constexpr const char* kList = R"(
status_effects = {
  { id = "WET", effect_entity = "data/entities/misc/effect_wet.xml" },
  { id = "BLOODY", effect_entity = "data/entities/misc/effect_bloody.xml" },
  { id = "POISONED", effect_entity = "data/entities/misc/effect_poisoned.xml", is_harmful = true,
    min_threshold_normalized = 0 },
  { id = "POISONED", effect_entity = "data/entities/misc/effect_poisoned_hard.xml", is_harmful = true,
    min_threshold_normalized = 0.5 },
  { id = "", effect_entity = "skipped.xml" },
  { effect_entity = "no_id.xml" },
}
)";

std::string effect_file(const std::string& id) {
    return "<Entity><GameEffectComponent effect=\"" + id + "\" frames=\"-1\" /></Entity>";
}

MaterialDef material(int index, const std::string& name, std::map<std::string, std::string, std::less<>> props) {
    MaterialDef m;
    m.name = name;
    m.index = index;
    m.props = std::move(props);
    return m;
}

MaterialTable status_materials() {
    MaterialTable t;
    t.materials = {material(0, "air", {}),
                   material(kWater, "water", {{"liquid_stains", "1"}, {"status.stains", "WET:1;"}}),
                   material(kBlood, "blood",
                            {{"liquid_stains", "1"},
                             {"status_effects", "BLOODY, WET"},
                             {"status.stains", "BLOODY;GORY:2;"},
                             {"liquid_sprite_stains_status_threshold", "0.25"}}),
                   material(kBroth, "broth", {{"liquid_stains", "0"}, {"status.ingestion", "A:2;B;C:0.5;POISONED:1;"}}),
                   material(kStone, "stone", {})};
    for (const MaterialDef& m : t.materials) t.by_name[m.name] = m.index;
    return t;
}

struct StatusEffectsTest : testing::Test {
    // Compiled scripts are kept by path for the process: each test's archive is read afresh.
    bool fresh_scripts = (mark_scripts_changed(), true);
    std::unique_ptr<Wak> wak = test::make_archive({
        {"data/scripts/status_effects/status_list.lua", kList},
        {"data/entities/misc/effect_wet.xml", effect_file("WET")},
        {"data/entities/misc/effect_bloody.xml", effect_file("BLOODY")},
        {"data/entities/misc/effect_poisoned.xml", effect_file("POISONED")},
        {"data/entities/misc/effect_poisoned_hard.xml", effect_file("POISONED")},
        {"data/entities/misc/iron_stomach.xml", effect_file("IRON_STOMACH")},
    });
    SeedState seed;
    LuaHost lua{*wak, &seed};
    EntityRuntime world{wak.get(), nullptr};
    MaterialTable materials = status_materials();
    StatusEffects statuses{materials, &lua, world};
    int creature = world.create_entity("creature");

    // n pixels in a row at y 0, from x 0.
    static std::vector<std::pair<int, int>> pixels(int n) {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < n; ++i) out.emplace_back(i, 0);
        return out;
    }
    // The running status effects of the creature: (status_template, frames) of every child's effect.
    std::vector<std::pair<std::string, std::string>> effects() {
        std::vector<std::pair<std::string, std::string>> out;
        for (int child : world.get_children(creature))
            for (int c : world.get_components(child, "GameEffectComponent", "", true)) {
                ComponentRecord* r = world.find_component(c);
                out.emplace_back(r->fields["status_template"], r->fields["frames"]);
            }
        return out;
    }
};

TEST_F(StatusEffectsTest, RowsFromTheScriptAndTheLevelOfAnAmount) {
    ASSERT_EQ(statuses.defs.size(), 4u);  // the rows without an id are skipped
    EXPECT_TRUE(statuses.defs[2].is_harmful);
    EXPECT_FLOAT_EQ(statuses.defs[3].min_threshold_normalized, 0.5f);
    EXPECT_EQ(statuses.find_def("POISONED", 0.3f), &statuses.defs[2]);
    EXPECT_EQ(statuses.find_def("POISONED", 0.5f), &statuses.defs[3]);
    EXPECT_EQ(statuses.find_def("POISONED", 0.7f), &statuses.defs[3]);
    EXPECT_EQ(statuses.find_def("RADIOACTIVE", 1), nullptr);
    // The list ran in an environment of its own: no global is left behind.
    lua_getglobal(lua.L, "status_effects");
    EXPECT_TRUE(lua_isnil(lua.L, -1));
    lua_pop(lua.L, 1);
}

TEST_F(StatusEffectsTest, NoScriptOrNoTableGivesNoRows) {
    for (const char* script : {"", "status_effects = 5", "error('broken')"}) {
        std::unique_ptr<Wak> other =
            test::make_archive(script[0] ? std::map<std::string, std::string>{{"data/scripts/status_effects/"
                                                                               "status_list.lua",
                                                                               script}}
                                         : std::map<std::string, std::string>{{"data/kr_empty.txt", ""}});
        mark_scripts_changed();
        LuaHost host(*other, &seed);
        EXPECT_TRUE(StatusEffects(materials, &host, world).defs.empty()) << script;
    }
    EXPECT_TRUE(StatusEffects(materials, nullptr, world).defs.empty());
}

TEST_F(StatusEffectsTest, MaterialStatusData) {
    const MaterialStatuses& blood = statuses.material_statuses(kBlood);
    EXPECT_EQ(blood.stain_statuses, (std::vector<std::string>{"BLOODY", "WET", "GORY"}));
    EXPECT_FLOAT_EQ(blood.stain_threshold, 0.25f);
    EXPECT_FLOAT_EQ(statuses.material_statuses(kWater).stain_threshold, 0.01f);
    // No stains at liquid_stains 0, but ingestion still: pieces without a colon skipped.
    const MaterialStatuses& broth = statuses.material_statuses(kBroth);
    EXPECT_TRUE(broth.stain_statuses.empty());
    EXPECT_EQ(broth.ingestion_statuses,
              (std::vector<std::pair<std::string, float>>{{"A", 2.0f}, {"C", 0.5f}, {"POISONED", 1.0f}}));
    statuses.add_ingestion(creature, kBroth, 3);
    EXPECT_EQ(statuses.ingested_statuses(creature), (std::vector<std::string>{"A", "C", "POISONED"}));
    EXPECT_FLOAT_EQ(statuses.state_of(creature).ingestion["A"], 6.0f);
    for (int outside : {-1, 5, 1000}) EXPECT_EQ(statuses.material_statuses(outside).liquid_stains, 0) << outside;
    EXPECT_EQ(split_on_any(";a,b  c;;", ",; "), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(StatusEffectsTest, TouchedPixelsTakeTheMaterialAndANewPixelCountResets) {
    // Pixel 0 in water, pixel 1 in blood, the rest in stone (no stains).
    const auto at = [](int x, int) { return x == 0 ? kWater : x == 1 ? kBlood : kStone; };
    statuses.update_stains(creature, 10, pixels(4), at, 0);
    EntityStatusState& st = statuses.state_of(creature);
    EXPECT_EQ(st.pixel_coverage[kWater], (std::vector<float>{1, 0, 0, 0}));
    EXPECT_EQ(st.pixel_coverage[kBlood], (std::vector<float>{0, 1, 0, 0}));
    EXPECT_FLOAT_EQ(st.material_levels[kWater], 0.25f);
    // Blood now over pixel 0 as well: water's value there is taken.
    statuses.update_stains(creature, 11, pixels(4), [](int x, int) { return x < 2 ? kBlood : 0; }, 0);
    EXPECT_FLOAT_EQ(st.pixel_coverage[kBlood][0], 1.0f);
    EXPECT_EQ(st.pixel_coverage.count(kWater), 0u);  // an all-zero vector falls below 0.002 and goes
    // Five pixels: every vector back to zeros before the new marks; nothing touched, so all go.
    statuses.update_stains(creature, 12, pixels(5), [](int, int) { return 0; }, 0);
    EXPECT_TRUE(st.pixel_coverage.empty());
    EXPECT_EQ(st.pixel_count, 5u);
    // The whole-body material covers every pixel.
    statuses.update_stains(creature, 13, pixels(5), at, kWater);
    EXPECT_EQ(st.pixel_coverage[kWater], std::vector<float>(5, 1.0f));
    EXPECT_EQ(st.pixel_coverage.count(kBlood), 0u);  // its touched pixel zeroed again, and gone
}

TEST_F(StatusEffectsTest, DecayStepsAreClampedAndTheLeastCoverageStays) {
    EntityStatusState& st = statuses.state_of(creature);
    const float per_step = 1.0f - 0.0016f;
    // 500 pixels, one wet: a mean of exactly 0.002 stays.
    statuses.update_stains(creature, 0, pixels(500), [](int x, int) { return x == 0 ? kWater : 0; }, 0);
    ASSERT_EQ(st.material_levels.count(kWater), 1u);
    EXPECT_FLOAT_EQ(st.material_levels[kWater], 0.002f);
    // A level kept without a mean decays by the steps since the last update: 200 frames → 64, then 1.
    st.pixel_coverage.clear();
    st.material_levels[kWater] = 0.5f;
    statuses.update_stains(creature, 200, pixels(500), [](int, int) { return 0; }, 0);
    EXPECT_FLOAT_EQ(st.material_levels[kWater], 0.5f * std::pow(per_step, 64.0f));
    const float after = st.material_levels[kWater];
    statuses.update_stains(creature, 201, pixels(500), [](int, int) { return 0; }, 0);
    EXPECT_FLOAT_EQ(st.material_levels[kWater], after * per_step);
    // Coverage shakes off the same way.
    st.pixel_coverage[kWater] = std::vector<float>(500, 1.0f);
    statuses.update_stains(creature, 202, pixels(500), [](int, int) { return 0; }, 0);
    EXPECT_FLOAT_EQ(st.pixel_coverage[kWater][7], per_step);
}

TEST_F(StatusEffectsTest, StainsAboveTheThresholdAndCooldowns) {
    EntityStatusState& st = statuses.state_of(creature);
    // Blood's threshold is 0.25: one pixel of four is exactly it and stains nothing.
    const auto one_blood = [](int x, int) { return x == 0 ? kBlood : 0; };
    statuses.update_stains(creature, 1, pixels(4), one_blood, 0);
    EXPECT_TRUE(st.stains.empty());
    const auto two_blood = [](int x, int) { return x < 2 ? kBlood : 0; };
    statuses.update_stains(creature, 2, pixels(4), two_blood, 0);
    EXPECT_FLOAT_EQ(statuses.stain_amount(creature, "BLOODY"), 0.5f);
    EXPECT_FLOAT_EQ(statuses.stain_amount(creature, "WET"), 0.5f);

    st.stain_cooldown["BLOODY"] = 3;
    for (int frame = 3; frame < 6; ++frame) {
        statuses.update_stains(creature, frame, pixels(4), two_blood, 0);
        EXPECT_EQ(st.stains.count("BLOODY"), 0u) << frame;
        EXPECT_FLOAT_EQ(statuses.stain_amount(creature, "WET"), 0.5f);
    }
    statuses.update_stains(creature, 6, pixels(4), two_blood, 0);
    EXPECT_FLOAT_EQ(statuses.stain_amount(creature, "BLOODY"), 0.5f);
    EXPECT_EQ(statuses.active_statuses(creature), (std::vector<std::string>{"WET", "BLOODY"}));
}

TEST_F(StatusEffectsTest, SyncStartsKeepsAndEndsEffects) {
    // A stain starts its effect once, tagged with the status and the template.
    statuses.update_stains(creature, 1, pixels(4), [](int, int) { return kWater; }, 0);
    statuses.sync_game_effects(creature);
    statuses.sync_game_effects(creature);
    ASSERT_EQ(effects(), (std::vector<std::pair<std::string, std::string>>{
                             {"data/entities/misc/effect_wet.xml", "-1"}}));
    // The stain goes: the running effect ends with frames "1".
    statuses.state_of(creature).pixel_coverage.clear();
    statuses.state_of(creature).material_levels.clear();
    statuses.update_stains(creature, 2, pixels(4), [](int, int) { return 0; }, 0);
    statuses.sync_game_effects(creature);
    EXPECT_EQ(effects()[0].second, "1");

    // Frames "0" and "1" are left alone; an empty one and an endless -5 become "1".
    const int carrier = world.create_entity("old effects");
    world.add_child(creature, carrier);
    for (const char* frames : {"0", "1", "", "-5", "40"})
        world.add_component(carrier, "GameEffectComponent", {{"causing_status_effect", "WET"}, {"frames", frames}});
    statuses.state_of(creature).previous_stains["WET"] = 1;  // it was stained at the last sync
    statuses.sync_game_effects(creature);
    std::vector<std::string> frames;
    for (const auto& [tmpl, f] : effects()) frames.push_back(f);
    EXPECT_EQ(frames, (std::vector<std::string>{"1", "0", "1", "1", "1", "1"}));
}

TEST_F(StatusEffectsTest, IngestionCountsDownAndHarmfulOnesStopAtAnIronStomach) {
    EntityStatusState& st = statuses.state_of(creature);
    st.ingestion["WET"] = 0.01f;
    statuses.sync_game_effects(creature);
    EXPECT_EQ(st.ingestion.count("WET"), 0u);  // down to 0, and with nothing else of it the entry goes

    // 40 frames of POISONED (normalized 0.67): the harder level, unless the stomach is iron.
    const int stomach = world.load_entity_as_child(creature, "data/entities/misc/iron_stomach.xml");
    ASSERT_NE(stomach, 0);
    st.ingestion["POISONED"] = 40;
    statuses.sync_game_effects(creature);
    EXPECT_FLOAT_EQ(st.ingestion["POISONED"], 40 - 1.0f / 60);
    EXPECT_EQ(effects().size(), 1u);  // the stomach's own effect only
    // A stain of the same status still starts it.
    st.stains["POISONED"] = 0.2f;
    statuses.sync_game_effects(creature);
    ASSERT_EQ(effects().size(), 2u);
    EXPECT_EQ(effects()[1], (std::pair<std::string, std::string>{"data/entities/misc/effect_poisoned_hard.xml", "-1"}));
    // Without the iron stomach the ingestion alone keeps the same effect running.
    world.set_component_enabled(world.get_components(stomach, "GameEffectComponent", "", true).front(), false);
    st.stains.clear();
    statuses.sync_game_effects(creature);
    ASSERT_EQ(effects().size(), 2u);
    EXPECT_EQ(effects()[1].second, "-1");
    statuses.remove_status(creature, "POISONED");
    EXPECT_TRUE(statuses.ingested_statuses(creature).empty());
}

}  // namespace
}  // namespace kr

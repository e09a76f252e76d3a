// The tick's pass table: the rules its rows keep, and a table with passes of
// the test's own woven in, run on states of the test.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "behaviours/player_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/loop/world_state.h"
#include "core/stages/world_streaming.h"
#include "core/startup/run_options.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "gpu/ctrl_record.h"
#include "physics/rigid_body_record.h"

namespace kr {
namespace {

// The rules of the table: its sections come in the tick's order and never
// interleave, every section has a label of its own, no pass runs twice.
TEST(TickPasses, RowsFollowTheSectionsOnce) {
    const std::span<const TickPass> table = tick_passes();
    ASSERT_FALSE(table.empty());
    std::set<TickPassFn> passes;
    std::map<std::string, TickSection> labels;
    for (size_t i = 0; i < table.size(); ++i) {
        if (i > 0) {
            EXPECT_LE(int(table[i - 1].section), int(table[i].section)) << "row " << i << " goes back a section";
        }
        EXPECT_NE(table[i].run, nullptr) << "row " << i;
        EXPECT_TRUE(passes.insert(table[i].run).second) << "row " << i << " runs a pass of an earlier row";
        const std::string text = label(table[i].section);
        EXPECT_FALSE(text.empty()) << "row " << i;
        const auto [it, added] = labels.emplace(text, table[i].section);
        EXPECT_TRUE(added || it->second == table[i].section) << "row " << i << ": two sections labelled " << text;
    }
    // No section without rows: from the first to the last row's section, each has one.
    std::set<TickSection> sections;
    for (const TickPass& row : table) sections.insert(row.section);
    EXPECT_EQ(table.front().section, TickSection::game_logic);
    EXPECT_EQ(int(sections.size()), int(table.back().section) + 1);
}

// The rows of the entity sync, the portals and the damage work stand in the tick's order.
TEST(TickPasses, TheSyncPortalAndDamageRowsInTheTicksOrder) {
    const std::span<const TickPass> table = tick_passes();
    auto row_of = [&table](TickPassFn pass) {
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].run == pass) return int(i);
        return -1;
    };
    const std::vector<TickPassFn> order = {entity_sync_pass,   regions_pass,       portals_pass,
                                           test_switches_pass, flask_suction_pass, player_cast_pass,
                                           damage_events_pass, deaths_pass,        bodies_hp_messages_pass};
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_GE(row_of(order[i]), 0) << "pass " << i;
        if (i > 0) {
            EXPECT_GT(row_of(order[i]), row_of(order[i - 1])) << "pass " << i;
        }
    }
    EXPECT_EQ(table[size_t(row_of(entity_sync_pass))].section, TickSection::game_logic);
    EXPECT_EQ(table[size_t(row_of(portals_pass))].section, TickSection::portals_test_hooks);
    EXPECT_EQ(table[size_t(row_of(damage_events_pass))].section, TickSection::inventory_hud);
    EXPECT_EQ(row_of(bodies_hp_messages_pass), int(table.size()) - 1);
}

// Rows 4 to 6 between the portals and the twin sync, row 9 after loose ground, row 10 the creature AI, row 11's
// ghosts and fish after it, the placement of pick-ups after the test hooks and before the inventory.
TEST(TickPasses, TheStatusTorchAndPlacementRowsInTheTicksOrder) {
    const std::span<const TickPass> table = tick_passes();
    auto row_of = [&table](TickPassFn pass) {
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].run == pass) return int(i);
        return -1;
    };
    const std::vector<std::pair<TickPassFn, TickSection>> order = {
        {test_switches_pass, TickSection::portals_test_hooks},
        {stains_pass, TickSection::stains},
        {hp_effects_pass, TickSection::hp_effects},
        {game_effects_pass, TickSection::entity_game_effects},
        {projectile_twin_sync_pass, TickSection::projectile_twin_sync},
        {loose_ground_pass, TickSection::loose_ground},
        {worms_pass, TickSection::worms},
        {convert_hook_pass, TickSection::worms},
        {loose_cells_pass, TickSection::loose_cells},
        {torches_pass, TickSection::torches},
        {world_rules_pass, TickSection::torches},
        {move_animations_pass, TickSection::torches},
        {creature_ai_pass, TickSection::creature_ai},
        {ghosts_pass, TickSection::special_creatures},
        {fish_pass, TickSection::special_creatures},
        {limb_bosses_pass, TickSection::special_creatures},
        {physics_creatures_pass, TickSection::physics_creatures},
        {area_damage_pass, TickSection::physics_creatures},
        {gold_request_pass, TickSection::physics_creatures},
        {effects_over_time_pass, TickSection::game_effects},
        {material_damage_pass, TickSection::game_effects},
        {test_hooks_pass, TickSection::materials},
        {picked_up_items_pass, TickSection::materials},
        {flask_suction_pass, TickSection::inventory_hud},
    };
    for (size_t i = 0; i < order.size(); ++i) {
        ASSERT_GE(row_of(order[i].first), 0) << "pass " << i;
        EXPECT_EQ(table[size_t(row_of(order[i].first))].section, order[i].second) << "pass " << i;
        if (i > 0) {
            EXPECT_GT(row_of(order[i].first), row_of(order[i - 1].first)) << "pass " << i;
        }
    }
    EXPECT_STREQ(label(TickSection::stains), "logic: stains, ingestion, statuses");
    EXPECT_STREQ(label(TickSection::worms), "worms");
    EXPECT_EQ(row_of(convert_hook_pass), row_of(worms_pass) + 1);
    EXPECT_STREQ(label(TickSection::hp_effects), "logic: effects on hp");
    EXPECT_STREQ(label(TickSection::entity_game_effects), "logic: game effects of the entities");
    EXPECT_STREQ(label(TickSection::torches), "torches, world rules, move animations");
    EXPECT_STREQ(label(TickSection::creature_ai), "creature AI + path finding");
    EXPECT_STREQ(label(TickSection::physics_creatures), "physics creatures");
    EXPECT_EQ(row_of(area_damage_pass), row_of(physics_creatures_pass) + 1);
    EXPECT_EQ(row_of(gold_request_pass), row_of(area_damage_pass) + 1);
    EXPECT_STREQ(label(TickSection::special_creatures), "ghosts, fish, limb bosses");
    EXPECT_NE(table[size_t(row_of(effects_over_time_pass)) - 1].section, TickSection::game_effects)
        << "the effects over time come first in the game effects";
}

// The held slot at the end of the materials step; the inventory, the flask actions, the suction and the
// polymorphed attack come before the cast, in the inventory's section.
TEST(TickPasses, TheInventoryRowsComeBeforeTheCast) {
    const std::span<const TickPass> table = tick_passes();
    auto row_of = [&table](TickPassFn pass) {
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].run == pass) return int(i);
        return -1;
    };
    EXPECT_EQ(row_of(held_slots_pass), row_of(picked_up_items_pass) + 1);
    EXPECT_EQ(table[size_t(row_of(held_slots_pass))].section, TickSection::materials);
    const TickPassFn order[] = {inventory_pass, flask_actions_pass, flask_suction_pass, polymorph_attack_pass,
                                player_cast_pass};
    for (size_t i = 0; i < std::size(order); ++i) {
        ASSERT_GE(row_of(order[i]), 0) << "pass " << i;
        EXPECT_EQ(table[size_t(row_of(order[i]))].section, TickSection::inventory_hud) << "pass " << i;
        if (i > 0) {
            EXPECT_EQ(row_of(order[i]), row_of(order[i - 1]) + 1) << "pass " << i;
        }
    }
    EXPECT_STREQ(label(TickSection::inventory_hud), "inventory + HUD state");
}

// KR_INTERACT=50: ticks 50, 70, ..., 150 only.
TEST(EntitySync, TheInteractScheduleOfSixTicks) {
    std::vector<int> due;
    for (int tick = 0; tick < 300; ++tick)
        if (interact_due(tick, 50)) due.push_back(tick);
    EXPECT_EQ(due, (std::vector<int>{50, 70, 90, 110, 130, 150}));
    EXPECT_FALSE(interact_due(50, -1));
}

// Every teleport, the free camera's T key among them, goes through teleport_player and restarts the cooldown.
TEST(EntitySync, ATeleportRestartsThePortalCooldown) {
    WorldState world;
    ViewState view;
    FrameState frame;
    std::vector<float> ctrl(kCtrlWords);
    teleport_player(world, {view, frame.sim, ctrl.data(), nullptr}, 10, 20);
    EXPECT_EQ(world.portal_cooldown, 60);
}

// What the test passes saw of the entity world's frame number.
std::vector<std::string> g_seen;

void seen(TickContext& t, const char* name) {
    g_seen.push_back(std::string(name) + " " + std::to_string(t.entities.world->frame_counter));
}
void before_pass(TickContext& t) { seen(t, "before"); }
void after_pass(TickContext& t) { seen(t, "after"); }
void last_pass(TickContext& t) { seen(t, "last"); }

TEST(TickPasses, AnAddedPassRunsInItsPlace) {
    RunOptions options;
    EntityWorldState entities;
    PlayerState player;
    entities.world = std::make_unique<EntityRuntime>(nullptr, nullptr);
    entities.player_present = true;
    WorldState world;  // no generator: the region step has nothing to do
    ViewState view;
    FrameState frame;
    frame.clock.tick = 37;
    frame.clock.tick_due = true;
    std::vector<float> ctrl(kCtrlWords, 0.0f);
    TickContext tick{options, nullptr, entities, player, world, view, frame, ctrl.data(), {}};

    std::vector<TickPass> table(tick_passes().begin(), tick_passes().end());
    table.insert(table.begin(), {TickSection::game_logic, before_pass});
    table.insert(table.begin() + 2, {TickSection::game_logic, after_pass});
    table.push_back({TickSection::inventory_hud, last_pass});
    TickRunner runner(table);
    FrameProfiler profiler;
    profiler.begin_frame(37);
    g_seen.clear();
    runner.run(tick, profiler);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"before 0", "after 37", "last 37"}));
}

// The burn kernel reports after the reports already in the control block:
// the tick takes them, read or not, or after 256 reports in a run no pixel
// would burn out again.
TEST(TickPasses, TheTickTakesTheBurntPixelReports) {
    RunOptions options;
    PlayerState player;
    WorldState world;
    ViewState view;
    FrameState frame;
    std::vector<float> ctrl(kCtrlWords, 0.0f);
    const uint32_t full = kBurntReportsMax;
    for (const bool with_world : {false, true}) {
        EntityWorldState entities;
        if (with_world) entities.world = std::make_unique<EntityRuntime>(nullptr, nullptr);
        std::memcpy(&ctrl[kBurntReportCountByte / 4], &full, 4);
        TickContext tick{options, nullptr, entities, player, world, view, frame, ctrl.data(), {}};
        bodies_hp_messages_pass(tick);
        uint32_t count = 1;
        std::memcpy(&count, &ctrl[kBurntReportCountByte / 4], 4);
        EXPECT_EQ(count, 0u) << "with a world " << with_world;
    }
}

}  // namespace
}  // namespace kr

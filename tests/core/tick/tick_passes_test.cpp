// The tick's pass table: its rows in order with their profiler labels, and a
// table with passes of the test's own woven in, run on states of the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/loop/world_state.h"
#include "core/startup/run_options.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "gpu/ctrl_record.h"

namespace kr {
namespace {

TEST(TickPasses, TableOrderAndLabels) {
    const std::vector<std::pair<std::string, TickPassFn>> expected = {
        {"game logic (other)", entity_frame_pass},
        {"game logic (other)", region_step_pass},
        {"logic: portals, test hooks", test_switches_pass},
        {"projectile twin sync", projectile_twin_sync_pass},
        {"loose ground", loose_ground_pass},
        {"physics creatures", area_damage_pass},
        {"scripts + runtime update", poll_keys_pass},
        {"scripts + runtime update", world_scripts_pass},
        {"host passes: children, audio, biome, polymorph", entity_host_passes_pass},
        {"host passes: children, audio, biome, polymorph", biome_pass},
        {"host passes: children, audio, biome, polymorph", sprite_respawns_pass},
        {"game effects", material_damage_pass},
        {"game effects", particle_emitters_pass},
        {"game effects", projectile_lifetimes_pass},
        {"kills, shields, flares, fog holes, electricity", deferred_kills_pass},
        {"energy shields", energy_shields_pass},
        {"explosion flares", explosion_flares_pass},
        {"fog sources", fog_sources_pass},
        {"projectile retypes", projectile_retypes_pass},
        {"materials, electricity, statuses", world_rules_pass},
        {"materials, electricity, statuses", electricity_pass},
        {"materials, electricity, statuses", test_spawn_hooks_pass},
        {"materials, electricity, statuses", spawned_projectiles_pass},
        {"materials, electricity, statuses", script_shots_pass},
        {"materials, electricity, statuses", deferred_set_ups_pass},
        {"materials, electricity, statuses", test_hooks_pass},
        {"inventory + HUD state", player_cast_pass},
        {"inventory + HUD state", flask_suction_pass},
    };
    const std::span<const TickPass> table = tick_passes();
    ASSERT_EQ(table.size(), expected.size());
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].label, expected[i].first) << "row " << i;
        EXPECT_EQ(table[i].run, expected[i].second) << "row " << i;
    }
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
    entities.world = std::make_unique<EntityRuntime>(nullptr, nullptr);
    entities.player_present = true;
    WorldState world;  // no generator: the region step has nothing to do
    ViewState view;
    FrameState frame;
    frame.clock.tick = 37;
    frame.clock.tick_due = true;
    std::vector<float> ctrl(kCtrlWords, 0.0f);
    TickContext tick{options, nullptr, entities, world, view, frame, ctrl.data(), {}};

    std::vector<TickPass> table(tick_passes().begin(), tick_passes().end());
    table.insert(table.begin(), {"test: before", before_pass});
    table.insert(table.begin() + 2, {"test: after", after_pass});
    table.push_back({"test: last", last_pass});
    TickRunner runner(table);
    FrameProfiler profiler;
    profiler.begin_frame(37);
    g_seen.clear();
    runner.run(tick, profiler);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"before 0", "after 37", "last 37"}));
}

}  // namespace
}  // namespace kr

// Row 10's pass: KR_NOAI keeps every creature's state and the navigation grid
// as they were; without it the same tick sets the creature up and builds the grid.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "behaviours/player_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/loop/world_state.h"
#include "core/startup/core_switches.h"
#include "core/startup/run_options.h"
#include "core/tick/tick_passes.h"
#include "data/material_table.h"
#include "gpu_slots_fixture.h"

namespace kr {
namespace {

// One tick context is passed twice through creature_ai_pass, first with the AI switched off and
// then on, so both halves start from the same creature, cells and grid. The switch is a
// process-wide value that the test changes and puts back.
TEST(CreatureAiStep, NoAiChangesNoStateAndBuildsNoGrid) {
    test::SlotsFixture f;
    f.add(test::record_of_kind(EntityKind::player, 500, 300));
    const int id = f.add_entity(test::record_of_kind(EntityKind::walker, 100, 100));
    // The preferred job decides the state expected at the end, escaping, so the test sees that the
    // component was read.
    f.world.create_component(id, "AnimalAIComponent", {{"preferred_job", "Escaping"}});
    EntityWorldState entities;
    entities.world = std::make_unique<EntityRuntime>(nullptr, nullptr);
    entities.gpu_slots = std::make_unique<GpuSlots>(f.slots);
    RunOptions options;
    PlayerState player;
    WorldState world;
    ViewState view;
    FrameState frame;
    MaterialTable materials;
    std::vector<float> ctrl(kCtrlWords, 0.0f);
    std::vector<uint32_t> cells(1024 * 576);
    ReadBacks reads;
    reads.cells_read = true;
    reads.cells = cells.data();
    TickContext tick{options, nullptr, entities, player, world, view, frame, ctrl.data(), reads};
    tick.materials = &materials;

    const bool before = core_switches().no_ai;
    core_switches().no_ai = true;
    creature_ai_pass(tick);
    EXPECT_TRUE(entities.creatures.ai_states.empty());
    EXPECT_TRUE(entities.path_grid.empty());
    // The player was added first, so the walker's record is number 1.
    EXPECT_EQ(f.host[1].ex15.z, 0.0f);
    core_switches().no_ai = false;
    creature_ai_pass(tick);
    // Put back before the ASSERT below, which leaves the test on failure and would otherwise hand
    // the changed switch to later tests.
    core_switches().no_ai = before;
    ASSERT_TRUE(entities.creatures.ai_states.contains(id));
    EXPECT_EQ(entities.creatures.ai_states.at(id).state, ai_state::escaping);
    EXPECT_FALSE(entities.path_grid.empty());
}

}  // namespace
}  // namespace kr

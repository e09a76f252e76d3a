// The scripts' stage of the tick without a mod host: the update box around
// the view unless the scripts are switched off, and the entity world's update.
#include <gtest/gtest.h>

#include "behaviours/player_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/loop/world_state.h"
#include "core/startup/core_switches.h"
#include "core/startup/run_options.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"

namespace kr {
namespace {

TEST(TickEntityPasses, UpdateInItsBoxUnlessScriptsAreOff) {
    for (const bool no_scripts : {false, true}) {
        // The switch belongs to the whole process, so the loop sets it before the pass runs, and
        // the value left by the last round has to be undone after the loop.
        core_switches().no_scripts = no_scripts;
        RunOptions options;
        EntityWorldState entities;
        PlayerState player;
        entities.world = std::make_unique<EntityRuntime>(nullptr, nullptr);
        EntityRuntime& world = *entities.world;
        const int effect = world.create_entity("effect");
        // The counter makes the update visible: one pass takes frames from 2 to 1. That is
        // expected with the switch on as well, so the switch holds back only the update box and
        // not the update itself.
        const int c = world.add_component(effect, "GameEffectComponent", {{"frames", "2"}});
        WorldState world_state;
        ViewState view;
        view.view_x = -300;
        view.view_y = 1000;
        FrameState frame;
        TickContext tick{options, nullptr, entities, player, world_state, view, frame, nullptr, {}};

        world_scripts_pass(tick);
        EXPECT_EQ(world.find_component(c)->fields["frames"], "1") << "the update ran";
        EXPECT_EQ(world.update_area_set, !no_scripts);
        if (!no_scripts) {
            // The box's centre is the view's corner plus half of the 1024 by 576 cell window: -300
            // + 512 = 212 and 1000 + 288 = 1288. The half sizes are those halves plus a margin of
            // 128 cells: 512 + 128 = 640 and 288 + 128 = 416.
            EXPECT_EQ(world.update_area_x, 212);
            EXPECT_EQ(world.update_area_y, 1288);
            EXPECT_EQ(world.update_area_half_width, 640);
            EXPECT_EQ(world.update_area_half_height, 416);
        }
    }
    core_switches().no_scripts = false;
}

}  // namespace
}  // namespace kr

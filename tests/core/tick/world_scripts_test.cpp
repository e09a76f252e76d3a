// The world callbacks of the tick, driven on states of the test: once per run
// OnWorldInitialized and, with a player, OnPlayerSpawned; every tick the two
// updates.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../scratch_folder.h"
#include "behaviours/player_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/mod_state.h"
#include "core/loop/view_state.h"
#include "core/loop/world_state.h"
#include "core/startup/run_options.h"
#include "core/tick/tick_passes.h"
#include "data/wak.h"
#include "entities/entity_runtime.h"
#include "lua/script_loading.h"
#include "wakpack/wak_writer.h"

namespace kr {
namespace {

// Each callback appends its name and a semicolon to one global, so a single string shows which
// callbacks ran and in what order.
const char kInit[] =
    "function kr_log(w) GlobalsSetValue('log', GlobalsGetValue('log', '') .. w .. ';') end\n"
    "function OnWorldInitialized() kr_log('init') end\n"
    "function OnPlayerSpawned(id) kr_log('spawned ' .. id) end\n"
    "function OnWorldPreUpdate() kr_log('pre') end\n"
    "function OnWorldPostUpdate() kr_log('post') end\n";

// Packs the script into an archive, loads it through a mod host, runs the pass the given number of
// times and returns the log. Player 0 stands for a world without a player.
std::string run_ticks(int player, int ticks) {
    const test::ScratchFolder folder("kr_world_scripts");
    // sizeof counts the literal's closing zero byte; the minus 1 keeps it out of the Lua source.
    const std::vector<uint8_t> init(kInit, kInit + sizeof(kInit) - 1);
    write_bytes_file(folder / "data.wak", build_wak({{"data/scripts/init.lua", init}}));
    Wak wak(folder / "data.wak");
    mark_scripts_changed();
    ModState mods;
    mods.host = std::make_unique<ModHost>(wak, 0);
    // This defines the callbacks, so it has to come before the first pass.
    mods.host->run_mod_file("init:game", "data/scripts/init.lua");

    RunOptions options;
    EntityWorldState entities;
    PlayerState player_state;
    entities.world = std::make_unique<EntityRuntime>(nullptr, nullptr);
    entities.world->set_player(player);
    WorldState world;
    ViewState view;
    FrameState frame;
    TickContext tick{options, &wak, entities, player_state, world, view, frame, nullptr, {}};
    tick.mods = &mods;
    // The same mod state serves all the ticks, which lets the pass know that the world was already
    // initialised.
    for (int i = 0; i < ticks; ++i) world_scripts_pass(tick);
    EXPECT_TRUE(mods.world_initialized);
    return mods.host->lua().run_state.globals["log"];
}

TEST(WorldScripts, InitialisedOnceThenUpdatedEveryTick) {
    // The second tick adds just "pre;post;" to the log.
    EXPECT_EQ(run_ticks(7, 2), "init;spawned 7;pre;post;pre;post;");
    EXPECT_EQ(run_ticks(0, 1), "init;pre;post;");
}

}  // namespace
}  // namespace kr

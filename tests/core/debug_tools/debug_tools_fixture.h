#pragma once
// A small gun, a player and an entity world without scripts; a Lua host whose
// perk script and card spawner record their calls; and one frame of the
// debug tools over them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "behaviours/player_control.h"
#include "behaviours/player_inventory.h"
#include "behaviours/player_state.h"
#include "core/hud/debug_tools.h"
#include "core/startup/core_switches.h"
#include "entities/game_values/game_values_host.h"
#include "platform/window_input.h"
#include "spells/gun_test_support.h"
#include "ui/hud_frame.h"

namespace kr::test {

inline std::map<std::string, std::string> debug_tools_files() {
    auto files = small_gun_files();
    const std::string wand =
        R"(<Entity name="wand"><AbilityComponent use_gun_script="1" ui_name="Old wand" /><ItemComponent />)"
        R"(<Entity name="own"><ItemActionComponent action_id="BOLT" /><ItemComponent /></Entity></Entity>)";
    files[kTestWandFile] = wand;
    files[kMadeWandFile] = wand;
    files["data/entities/misc/custom_cards/action.xml"] =
        R"(<Entity name="card"><ItemActionComponent /><ItemComponent /></Entity>)";
    files["data/scripts/perks/perk.lua"] =
        "function perk_pickup(item, taker, name, a, b, c) perks = (perks or '') .. taker .. ':' .. name .. ';' end\n";
    return files;
}

struct DebugToolsFixture : ::testing::Test {
    std::unique_ptr<Wak> wak = fresh_archive(debug_tools_files());
    EntityRuntime world{wak.get(), nullptr};
    SeedState seed;
    LuaHost lua{*wak, &seed};
    PlayerState player;
    CoreSwitches switches;
    WindowInput input;
    DebugToolsState st;
    HudFrame hud;
    std::vector<UiHitRect> hits;
    int player_id = world.create_entity("player");
    int frame = 100;

    DebugToolsFixture() {
        player.gun = std::make_unique<GunRuntime>(*wak, world);
        player.inventory = std::make_unique<PlayerInventory>(world, player.gun.get());
        input.client_width = 1280;
        input.client_height = 720;
    }
    DebugToolsFrame tools_frame(bool castprobe = false) {
        return {frame, castprobe, 1280, 720,    2,         1,  false, switches,
                input, &world,    &lua, player, player_id, 40, 50,    nullptr};
    }
    // One frame of the tools and the spell panel; the frame counter moves on.
    void run_frame(bool castprobe = false) {
        hud = HudFrame{};
        hits.clear();
        DebugToolsFrame f = tools_frame(castprobe);
        run_debug_tools(st, f, hud, hits);
        run_spell_panel(st, f, hud);
        ++frame;
    }
    std::string lua_text(const std::string& global) { return lua_results(lua, global); }
};

}  // namespace kr::test

// Debug mode, its perks, the castprobe automation, the test wand and the
// maker's panel.
#include <gtest/gtest.h>

#include "debug_tools_fixture.h"

namespace kr::test {
namespace {

using DebugToolsTest = DebugToolsFixture;

TEST_F(DebugToolsTest, F8TogglesDebugModeAndGivesThePerksOnce) {
    testing::internal::CaptureStdout();
    input.debug_mode_request = true;
    run_frame();
    input.debug_mode_request = true;
    run_frame();
    input.debug_mode_request = true;
    run_frame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "debug mode on\ndebug mode off\ndebug mode on\n");
    EXPECT_FALSE(input.debug_mode_request);
    const std::string id = std::to_string(player_id);
    EXPECT_EQ(lua_text("perks"), id + ":EDIT_WANDS_EVERYWHERE;" + id + ":PROTECTION_FIRE;" + id +
                                     ":PROTECTION_RADIOACTIVITY;" + id + ":PROTECTION_EXPLOSION;" + id +
                                     ":PROTECTION_MELEE;" + id + ":PROTECTION_ELECTRICITY;" + id +
                                     ":PROTECTION_FREEZE;");
    // The banner stands while debug mode is on.
    ASSERT_FALSE(hud.panels.empty());
    EXPECT_EQ(hud.panels.back().texts.at(0).colour, 0xffffc040u);
    EXPECT_EQ(hud.panels.back().texts.at(0).y, 720 - 24);
}

TEST_F(DebugToolsTest, CastprobeGivesOnlyTheEditPerkAndTheMakerTestReplacesTheTestWand) {
    testing::internal::CaptureStdout();
    switches.maker_test = "BOLT|";
    for (frame = 9; frame < 40;) {
        // A frame drawn twice (no tick due) runs its timed steps once.
        if (frame == 10 || frame == 30) {
            run_frame(true);
            --frame;
        }
        run_frame(true);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "debug mode on\n");                                       // no test wand
    EXPECT_EQ(world.entities_with_file_matching(kMadeWandFile).size(), 1u);  // one made wand
    EXPECT_EQ(lua_text("perks"), std::to_string(player_id) + ":EDIT_WANDS_EVERYWHERE;");
    // The made wand was picked up after its countdown and is watched.
    const int made = st.maker.made_wand;
    ASSERT_NE(made, 0);
    EXPECT_EQ(world.find_entity(made)->parent, player_id);
    EXPECT_EQ(player.inventory->wand_cards(made).size(), 10u);
    EXPECT_GT(st.maker.watch.countdown, 0);
    // Found in a wand slot, it is taken in the hand as by its number key.
    player.inventory->wand_slots[1] = made;
    run_frame(true);
    EXPECT_TRUE(input.number_key_request);
    EXPECT_EQ(input.number_key_slot, 1);
    EXPECT_EQ(st.maker.status, "new wand in your inventory (slot 2)");
}

TEST_F(DebugToolsTest, ASecondTestWandReplacesTheFirstWhichKeepsItsCards) {
    switches.test_deck = "BOLT,BOLT";
    input.debug_mode_request = true;
    testing::internal::CaptureStdout();
    run_frame();
    input.test_wand_request = true;
    run_frame();
    const int first = st.test_wand;
    input.test_wand_request = true;
    run_frame();
    const int second = st.test_wand;
    world.add_gun_action(first, "BOLT", false);  // as a script of the first wand might
    for (int i = 0; i < 8; ++i) run_frame();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(first, second);
    EXPECT_NE(out.find("test wand " + std::to_string(first) + " at (40, 50)\n"), std::string::npos) << out;
    // The first is no longer counted down and keeps its card; the second got the test deck and the fast fields.
    EXPECT_EQ(world.get_children(first).size(), 1u);
    EXPECT_EQ(world.get_children(second).size(), 2u);
    const int ability = world.get_components(second, "AbilityComponent", "", true).front();
    EXPECT_EQ(world.find_component(ability)->fields["gun_config.actions_per_round"], "25");
    EXPECT_EQ(world.find_component(ability)->fields["ui_name"], "Test wand");
    // A test wand asked for by K is not picked up.
    EXPECT_EQ(world.find_entity(second)->parent, 0);
}

TEST_F(DebugToolsTest, TheMakerPanelRaisesTheCapacityAndItsButtonsJoinTheHitList) {
    input.debug_mode_request = true;
    run_frame();
    input.wand_maker_request = true;
    st.maker.values.capacity = 4;
    st.maker.values.deck.assign(6, "BOLT");
    run_frame();
    ASSERT_TRUE(st.maker_open);
    EXPECT_EQ(st.maker.values.capacity, 6);
    EXPECT_FALSE(hits.empty());
    ASSERT_GE(hud.panels.size(), 2u);  // the maker, then the banner
    EXPECT_EQ(hud.panels[0].boxes.at(0).x, 12);
    EXPECT_EQ(hud.panels[0].texts.at(0).text, "WAND MAKER  [M] close  (shift: x10)");

    // A click on the capacity row's "+" steps it; the click was counted after the panel opened.
    const UiHitRect plus = hits[1 + 2 * 5 + 1];  // after the shuffle button, the sixth row's "+"
    input.mouse_x = plus.x + 1;
    input.mouse_y = plus.y + 1;
    ++input.left_presses;
    run_frame();
    EXPECT_EQ(st.maker.values.capacity, 7);
    // Debug mode off closes it.
    input.debug_mode_request = true;
    testing::internal::CaptureStdout();
    run_frame();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(st.maker_open);
    EXPECT_TRUE(hits.empty());
}

}  // namespace
}  // namespace kr::test

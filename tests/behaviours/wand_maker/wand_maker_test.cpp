// The wand maker over a small gun and an entity world without scripts.
#include <gtest/gtest.h>

#include <cmath>

#include "behaviours/player_inventory.h"
#include "behaviours/player_state.h"
#include "behaviours/wand_maker.h"
#include "spells/gun_test_support.h"

namespace kr::test {
namespace {

// Adds a wand and a card entity to the small gun's files. Neither has a script, so the cards on a
// wand come from the maker or from the test itself. The name "Old wand" lets a test see that the
// maker replaced it.
std::map<std::string, std::string> maker_files() {
    auto files = small_gun_files();
    files[kMadeWandFile] = R"(<Entity name="wand_level_03"><AbilityComponent use_gun_script="1" ui_name="Old wand" />)"
                           R"(<ItemComponent /></Entity>)";
    files["data/entities/misc/custom_cards/action.xml"] =
        R"(<Entity name="card"><ItemActionComponent /><ItemComponent /></Entity>)";
    return files;
}

// The gun fixture is a base class because bases are built before members: the inventory's
// initialiser needs the world and the gun to exist already.
struct WandMakerTest : ::testing::Test, GunFixture {
    WandMaker maker;
    PlayerInventory inventory{world, &gun};
    WandMakerTest() : GunFixture(maker_files()) {}

    // The wand must have an AbilityComponent, since front() on an empty list is undefined.
    int ability(int wand) { return world.get_components(wand, "AbilityComponent", "", true).front(); }
};

TEST_F(WandMakerTest, StepsAreClampedAndSpeedsLandOnTenths) {
    // 26 is the top of the capacity range, so a step up leaves it there. Mana and speed are tried
    // at their lower ends, 0 and 0.1, in the same way.
    maker.values.capacity = 26;
    maker.step(MakerStat::capacity, +1, false);
    EXPECT_EQ(maker.values.capacity, 26);
    maker.values.mana_max = 0;
    maker.step(MakerStat::mana_max, -1, false);
    EXPECT_EQ(maker.values.mana_max, 0);
    maker.step(MakerStat::mana_max, +1, true);
    EXPECT_EQ(maker.values.mana_max, 500);
    maker.values.speed = 0.1;
    maker.step(MakerStat::speed, -1, false);
    EXPECT_DOUBLE_EQ(maker.values.speed, 0.1);
    // Takes 37 steps up and 23 down, with each seventh a large one. Adding 0.1 repeatedly drifts
    // in binary floating point, so a value that was not rounded after a step could leave the
    // tenths. The text check takes three characters, which suits values below 10.
    for (int i = 0; i < 60; ++i) {
        maker.step(MakerStat::speed, i < 37 ? +1 : -1, i % 7 == 3);
        EXPECT_NEAR(maker.values.speed * 10, std::round(maker.values.speed * 10), 1e-9) << i;
        EXPECT_EQ(maker.value_text(MakerStat::speed), "x " + std::to_string(maker.values.speed).substr(0, 3));
    }
    // The delay is held in frames and shown in seconds at 60 frames per second: the large step
    // stops at -21, and -21 / 60 is -0.35.
    maker.values.cast_delay = -20;
    maker.step(MakerStat::cast_delay, -1, true);
    EXPECT_EQ(maker.value_text(MakerStat::cast_delay), "-0.35 s");
    maker.values.spread = 89;
    maker.step(MakerStat::spread, +1, true);
    EXPECT_EQ(maker.value_text(MakerStat::spread), "90.0 deg");
}

TEST_F(WandMakerTest, ALongDeckRaisesTheCapacityAndIsWrittenWhole) {
    maker.values.deck.assign(12, "BOLT");
    maker.values.always_cast = {"lower"};
    maker.values.capacity = 10;
    // Twelve spells do not fit a capacity of 10, so it grows to 12 rather than the deck being cut.
    maker.fit_capacity_to_deck();
    EXPECT_EQ(maker.values.capacity, 12);

    const int wand = make_wand({{"use_gun_script", "1"}});
    add_card(wand, "NEVER");
    WandMakerValues lower = maker.values;
    // Writing must make the same correction by itself: a capacity of 3 with twelve spells still
    // ends up as a deck_capacity of 12 on the wand.
    lower.capacity = 3;
    int changed = 0;
    // The callback is how the inventory's owner learns that a wand was rewritten. It captures a
    // local by reference, so it must not run after this test ends.
    inventory.on_wand_changed = [&](int w) { changed = w; };
    WandMaker::write_wand(world, &inventory, wand, lower, true);
    EXPECT_EQ(own_field(ability(wand), "gun_config.deck_capacity"), "12");
    EXPECT_EQ(own_field(ability(wand), "gunaction_config.speed_multiplier"), "1.00");
    EXPECT_EQ(own_field(ability(wand), "mana"), "1000");
    EXPECT_EQ(changed, wand);
    // The old card is gone: one permanent card and twelve in the deck, the ids as the cards hold them.
    maker.load_held(world, &inventory, wand);
    EXPECT_EQ(maker.status, "loaded the wand in the hand");
    // The id went in as "lower" and comes back as "LOWER", so values loaded from a wand need not
    // equal the text that was written.
    EXPECT_EQ(maker.values.always_cast, std::vector<std::string>{"LOWER"});
    EXPECT_EQ(maker.values.deck, std::vector<std::string>(12, "BOLT"));
}

TEST_F(WandMakerTest, TheHeldWandAndTheDefaultsOfLoading) {
    PlayerState player;
    player.gun = std::make_unique<GunRuntime>(*wak, world);
    // Leaves out the capacity, speed and reload fields on purpose, so that loading has to fall
    // back on its defaults.
    const int wand = make_wand({{"use_gun_script", "1"}, {"gun_config.actions_per_round", "3"}, {"mana_max", "7.9"}});
    ASSERT_TRUE(player.gun->equip(wand));
    // With -1 no item is selected and the equipped wand counts as held. An item slot of 0 or more
    // hides it, although the gun still has it equipped.
    player.selected_item_slot = -1;
    EXPECT_EQ(held_wand(player), wand);
    player.selected_item_slot = 0;  // an item in the hand instead
    EXPECT_EQ(held_wand(player), 0);
    maker.apply_to_held(world, &inventory, held_wand(player));
    EXPECT_EQ(maker.status, "no wand in the hand");
    maker.load_held(world, &inventory, 0);
    EXPECT_EQ(maker.status, "no wand in the hand");

    // A missing reload_time loads as 0 frames.
    maker.load_held(world, &inventory, wand);
    EXPECT_EQ(maker.value_text(MakerStat::recharge), "0.00 s");
    EXPECT_EQ(maker.values.spells_per_cast, 3);
    // The text "7.9" is cut to 7, not rounded to 8.
    EXPECT_EQ(maker.values.mana_max, 7);
    // A wand without a stored capacity loads as 1, and one without a speed multiplier as 1.
    EXPECT_EQ(maker.values.capacity, 1);
    EXPECT_DOUBLE_EQ(maker.values.speed, 1);
}

TEST(WandMakerLists, SplitCommaListDropsEmptyPiecesAndKeepsBlanks) {
    EXPECT_EQ(split_comma_list("a,,b,"), (std::vector<std::string>{"a", "b"}));
    // Blanks stay part of a piece, so " a" does not equal "a" and a caller that compares ids has
    // to trim them itself.
    EXPECT_EQ(split_comma_list(" a, b ,"), (std::vector<std::string>{" a", " b "}));
    EXPECT_TRUE(split_comma_list("").empty());
}

TEST_F(WandMakerTest, ANewWandIsMadePickedUpAndLookedForInTheSlots) {
    const int player = world.create_entity("player");
    // The text before the bar names the deck and the text after it the always cast spells, which
    // is why one permanent card is expected below.
    maker.make_test_wand(world, "BOLT,BOLT|lower", 10, 20);
    const int wand = maker.pending.entity;
    ASSERT_NE(wand, 0);
    EXPECT_EQ(maker.status, "");  // the test wand says nothing while it is made
    add_card(wand, "NEVER");      // what its own scripts would give it
    // Making a wand is spread over frames: the entity exists at once, but its name, cards and
    // owner are checked only after kMakingFrames updates. The last of them also starts the watch
    // at its full countdown.
    for (int frame = 0; frame < kMakingFrames; ++frame) maker.update_creation(world, &inventory, player);
    EXPECT_EQ(maker.status, "new wand made");
    EXPECT_EQ(own_field(ability(wand), "ui_name"), "Custom wand");
    EXPECT_EQ(world.find_entity(wand)->parent, player);
    EXPECT_EQ(maker.watch.countdown, kWatchFrames);
    EXPECT_EQ(inventory.wand_cards(wand).size(), 10u);
    EXPECT_EQ(inventory.permanent_cards(wand).size(), 1u);

    // Found in the third slot on the second frame.
    EXPECT_EQ(maker.update_watch(&inventory, false), -1);
    inventory.wand_slots[2] = wand;
    // The result is a slot index counted from 0, while the message counts from 1. Finding the wand
    // ends the watch, so the next call returns -1 again.
    EXPECT_EQ(maker.update_watch(&inventory, false), 2);
    EXPECT_EQ(maker.status, "new wand in your inventory (slot 3)");
    EXPECT_EQ(maker.update_watch(&inventory, false), -1);

    // With every wand slot full the watch runs out.
    maker.create_wand(world, 0, 0);
    EXPECT_EQ(maker.status, "making the wand...");
    for (int frame = 0; frame < kMakingFrames; ++frame) maker.update_creation(world, &inventory, player);
    // The four slots hold the earlier wand, so the new one is never found and the countdown runs
    // to its end, which sets the last message.
    inventory.wand_slots = {wand, wand, wand, wand};
    for (int frame = 0; frame < kWatchFrames; ++frame) EXPECT_EQ(maker.update_watch(&inventory, false), -1);
    EXPECT_EQ(maker.status, "new wand on the ground (the wand slots are full)");
}

}  // namespace
}  // namespace kr::test

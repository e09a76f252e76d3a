// The held-wand snapshot that exported clips carry: the run, the selected
// slot, and each held wand's numbers, deck and always-cast cards.
#include <gtest/gtest.h>

#include "behaviours/inventory_test_support.h"
#include "behaviours/player_inventory.h"
#include "capture/held_wand_snapshot.h"
#include "entities/entity_test_support.h"
#include "lua/lua_host.h"

namespace kr {
namespace {

// Builds a small game world from an in-memory archive. The wand files hold fractional numbers, a
// non-numeric flag, a name with and one without a translation, and a second AbilityComponent, so
// that each reading rule has an input.
struct HeldWand : ::testing::Test {
    std::unique_ptr<Wak> wak = test::make_archive({
        {"data/translations/common.csv", ",en,\nitem_wand_fire,Fire wand,\n"},
        {"data/e/card.xml", R"(<Entity><ItemComponent/><ItemActionComponent action_id="SPARK"/></Entity>)"},
        {"data/e/ember.xml", R"(<Entity><ItemComponent/><ItemActionComponent action_id="EMBER"/></Entity>)"},
        {"data/e/fixed.xml",
         R"(<Entity><ItemComponent/><ItemActionComponent action_id="HASTE" permanently_attached="1"/></Entity>)"},
        {"data/e/blank_card.xml", R"(<Entity><ItemComponent/><ItemActionComponent/></Entity>)"},
        {"data/e/rock.xml", R"(<Entity><ItemComponent/></Entity>)"},
        {"data/e/plain_wand.xml",
         R"(<Entity><AbilityComponent use_gun_script="1" ui_name="$item_wand_plain"><gun_config deck_capacity="3"/></AbilityComponent></Entity>)"},
        {"data/e/fire_wand.xml", R"(<Entity>
            <AbilityComponent use_gun_script="1" ui_name="$item_wand_fire" mana_max="250.5" mana_charge_speed="40">
              <gun_config deck_capacity="2.9" actions_per_round="3" reload_time="17.8" shuffle_deck_when_empty="yes"/>
              <gunaction_config fire_rate_wait="-4.6" spread_degrees="1.5" speed_multiplier="0.75"/>
            </AbilityComponent>
            <AbilityComponent ui_name="second"/></Entity>)"},
    });
    // The order of these members matters: world uses the archive, inv uses world, and lua uses the
    // archive and the seed. Each must be built after, and destroyed before, what it refers to.
    EntityRuntime world{wak.get(), nullptr};
    PlayerInventory inv{world, nullptr};
    SeedState seed;
    LuaHost lua{*wak, &seed};
    // Build, seed and a flag that selects the mode text: true gives "castprobe", false gives
    // "world".
    const HeldWandRun run{"1a2b3c4", 77, true};

    int spawn(const std::string& name) { return test::spawn_item(world, name); }
    // In these tests {1, 0, n} is held slot n, and {4, wand, n} is slot n in the deck of the wand
    // with that entity id.
    int spawn_at(const std::string& name, InventoryLocation loc) { return test::spawn_item_at(inv, name, loc); }
};

TEST_F(HeldWand, WithoutAnInventoryOnlyTheRun) {
    spawn_at("plain_wand", {1, 0, 0});
    // Each pass leaves out one of the two, first the world and then the inventory. Either gap
    // gives no wands and an active slot of -1, even though slot 2 is passed in.
    for (bool with_world : {false, true}) {
        const GifMeta m = snapshot_held_wands(run, with_world ? &world : nullptr, with_world ? nullptr : &inv, 2, &lua);
        EXPECT_EQ(m.build, "1a2b3c4");
        EXPECT_EQ(m.seed, 77);
        EXPECT_EQ(m.mode, "castprobe");
        EXPECT_EQ(m.active_wand, -1);
        EXPECT_TRUE(m.wands.empty());
    }
    EXPECT_EQ(snapshot_held_wands({"1a2b3c4", -5, false}, nullptr, nullptr, 0, nullptr).mode, "world");
}

// The deck has one entry per capacity slot, and an empty string marks a slot without a card, so
// positions survive gaps.
TEST_F(HeldWand, DeckSlotsAndAlwaysCastCards) {
    const int wand = spawn_at("plain_wand", {1, 0, 0});
    spawn_at("card", {4, wand, 1});
    // A permanently attached card goes to the always-cast list and leaves deck slot 0 empty.
    spawn_at("fixed", {4, wand, 0});
    spawn_at("ember", {4, wand, 7});  // outside the deck

    const int second = spawn_at("plain_wand", {1, 0, 2});
    spawn_at("ember", {4, second, 0});
    spawn_at("card", {4, second, 0});  // a later id loses the contested slot
    // A card without an action id reads as an empty slot.
    spawn_at("blank_card", {4, second, 2});
    spawn_at("rock", {1, 0, 3});  // no AbilityComponent: skipped

    const GifMeta m = snapshot_held_wands(run, &world, &inv, 2, &lua);
    // The active wand is a slot number, not a position in the wands list: slot 2 is at index 1
    // here.
    EXPECT_EQ(m.active_wand, 2);
    ASSERT_EQ(m.wands.size(), 2u);
    EXPECT_EQ(m.wands[0].slot, 0);
    EXPECT_EQ(m.wands[0].deck, (std::vector<std::string>{"", "SPARK", ""}));
    EXPECT_EQ(m.wands[0].always_cast, std::vector<std::string>{"HASTE"});
    EXPECT_EQ(m.wands[1].slot, 2);
    EXPECT_EQ(m.wands[1].deck, (std::vector<std::string>{"EMBER", "", ""}));
    EXPECT_TRUE(m.wands[1].always_cast.empty());
}

TEST_F(HeldWand, NumbersNamesAndDefaults) {
    spawn_at("fire_wand", {1, 0, 0});
    spawn_at("plain_wand", {1, 0, 1});
    const GifMeta m = snapshot_held_wands(run, &world, &inv, 0, &lua);
    ASSERT_EQ(m.wands.size(), 2u);

    const GifWandMeta& fire = m.wands[0];
    // The name comes from the first AbilityComponent; the one called "second" is ignored.
    EXPECT_EQ(fire.name, "Fire wand");
    EXPECT_TRUE(fire.shuffle);  // not a number
    EXPECT_EQ(fire.spells_per_cast, 3);
    // Fractions are cut towards zero: -4.6 becomes -4, 17.8 becomes 17 and a capacity of 2.9
    // becomes 2, which also sets the deck size.
    EXPECT_EQ(fire.cast_delay, -4);
    EXPECT_EQ(fire.recharge_time, 17);
    EXPECT_EQ(fire.capacity, 2);
    EXPECT_DOUBLE_EQ(fire.mana_max, 250.5);
    EXPECT_DOUBLE_EQ(fire.mana_charge_speed, 40);
    EXPECT_DOUBLE_EQ(fire.spread_degrees, 1.5);
    EXPECT_DOUBLE_EQ(fire.speed_multiplier, 0.75);
    EXPECT_EQ(fire.deck.size(), 2u);

    const GifWandMeta& plain = m.wands[1];
    EXPECT_EQ(plain.name, "$item_wand_plain");  // no translation: the key stays
    // The plain wand sets only its capacity, so these are the defaults: one spell per cast, a
    // speed multiplier of 1, and zero or false for the rest.
    EXPECT_FALSE(plain.shuffle);
    EXPECT_EQ(plain.spells_per_cast, 1);
    EXPECT_EQ(plain.cast_delay, 0);
    EXPECT_EQ(plain.recharge_time, 0);
    EXPECT_EQ(plain.capacity, 3);
    EXPECT_DOUBLE_EQ(plain.spread_degrees, 0);
    EXPECT_DOUBLE_EQ(plain.speed_multiplier, 1);

    // Translation needs the Lua host. Without it the key is kept, even though the archive has a
    // text for it.
    EXPECT_EQ(snapshot_held_wands(run, &world, &inv, 0, nullptr).wands[0].name, "$item_wand_fire");
}

}  // namespace
}  // namespace kr

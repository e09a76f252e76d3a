// The pick-up rules: shop prices, the wand held back for the slot choice, the
// room the inventory has, the lists of held items and an NPC's drop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "behaviours/behaviour_switches.h"
#include "entities/entity_switches.h"
#include "item_rules_fixture.h"
#include "switch_guard.h"

namespace kr {
namespace {

using test::ItemRulesWorld;

// Taking the messages empties the world's queue, so a second call in the same test sees only what
// was raised since the first.
std::vector<std::string> descriptions(EntityRuntime& world) {
    std::vector<std::string> out;
    for (const OnScreenMessage& m : world.take_messages()) out.push_back(m.description);
    return out;
}

// The last enabled ItemCostComponent sets the price, and the disabled 500 added after it is passed
// over. The fraction is cut off, so 45.9 costs 45 and the wallet goes from 120 to 75.
TEST(ItemPickUpRules, AShopItemIsBoughtWithTheLastPriceWhenTheWalletHoldsIt) {
    ItemRulesWorld w;
    const int wallet = w.world->create_component(w.player_id, "WalletComponent", {{"money", "120"}});
    const int item = w.spawn("coin");
    w.world->create_component(item, "ItemCostComponent", {{"cost", "200"}});
    w.world->create_component(item, "ItemCostComponent", {{"cost", "45.9"}});
    const int off = w.world->create_component(item, "ItemCostComponent", {{"cost", "500"}});
    w.world->set_component_enabled(off, false);
    const int label = w.world->create_component(item, "SpriteComponent", {});
    w.world->add_component_tag(label, "shop_cost");
    // The label is switched off and still has to be removed by the purchase, so its lookup by tag
    // must not stop at enabled components.
    w.world->set_component_enabled(label, false);
    w.world->set_frame(7);

    test::SwitchGuard log(entity_switches().script_log, true);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(allow_item_pickup(w.rules, item));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "frame 7: bought " + std::to_string(item) + " for 45 gold\n");
    EXPECT_EQ(w.world->find_component(wallet)->fields["money"], "75");
    EXPECT_EQ(w.world->find_component(wallet)->fields["money_spent"], "45");
    // The final argument lists disabled components too: the switched-off price must go as well, or
    // enabling it later would charge for the item again.
    EXPECT_TRUE(w.world->get_components(item, "ItemCostComponent", "", true).empty());
    EXPECT_EQ(w.world->find_component(label), nullptr);
    // The cue sounds at the item, spawned at (0, 0), and not at the player's (100, 200).
    EXPECT_EQ(w.sounds, std::vector<std::string>{"event_cues/shop_item/create 0 0 1"});
    EXPECT_TRUE(allow_item_pickup(w.rules, item));  // bought: free from now on
    EXPECT_EQ(w.sounds.size(), 1u);
    EXPECT_EQ(w.world->player_money(), 75);
}

// Runs once without a translation file, where the built-in English text is used, and once with
// one, where $0 is replaced by the item's name. The coin has no item_name, so it is called 'item'.
TEST(ItemPickUpRules, TooLittleGoldRefusesWithTheMessageEveryTick) {
    for (const bool translated : {false, true}) {
        ItemRulesWorld w(translated ? std::map<std::string, std::string>{
                                          {"data/translations/common.csv",
                                           "key,en\nitempickup_notenoughgold,Costs more than you have: $0\n"}}
                                    : std::map<std::string, std::string>{});
        w.world->create_component(w.player_id, "WalletComponent", {{"money", "100"}});
        const int item = w.spawn("coin");
        w.world->create_component(item, "ItemCostComponent", {{"cost", "120"}});
        EXPECT_FALSE(allow_item_pickup(w.rules, item));
        EXPECT_EQ(w.pick_up.message, translated ? "Costs more than you have: item" : "Not enough gold to purchase 'item'");
        EXPECT_EQ(w.pick_up.message_timer, 150);
        // A nearly expired timer shows that every refusal refills it to 150, which keeps the
        // message up while the player stays on the item.
        w.pick_up.message_timer = 3;
        EXPECT_FALSE(allow_item_pickup(w.rules, item));
        EXPECT_EQ(w.pick_up.message_timer, 150);
        EXPECT_EQ(w.world->player_money(), 100);
        EXPECT_TRUE(w.sounds.empty());
    }
}

// A wand is not granted on the first call: its id is parked in pending_wand and the gold stays
// untouched. Payment happens only in the call made with wand_choice set, which takes 50 down to
// 20.
TEST(ItemPickUpRules, AShopWandWaitsForTheSlotChoiceAndIsPaidThen) {
    ItemRulesWorld w;
    w.world->create_component(w.player_id, "WalletComponent", {{"money", "50"}});
    const int wand = w.spawn("wand");
    w.world->create_component(wand, "ItemCostComponent", {{"cost", "30"}});
    const int other = w.spawn("wand");
    EXPECT_FALSE(allow_item_pickup(w.rules, wand));
    EXPECT_EQ(w.pick_up.pending_wand, wand);
    EXPECT_FALSE(allow_item_pickup(w.rules, other));
    EXPECT_EQ(w.pick_up.pending_wand, wand);  // one pending at a time
    EXPECT_EQ(w.world->player_money(), 50);

    // Stands in for the slot choice by hand: the pending id is cleared and the flag tells the
    // rules that the next wand has been decided on.
    w.pick_up.pending_wand = 0;
    w.pick_up.wand_choice = true;
    EXPECT_TRUE(allow_item_pickup(w.rules, wand));
    EXPECT_EQ(w.world->player_money(), 20);
}

// With the inventory open a wand must not even become pending, while a flask leaves a message. The
// archive has no translations here, so the flask's name key appears as it is.
TEST(ItemPickUpRules, AnOpenInventoryRefusesWandsSilentlyAndFlasksWithAMessage) {
    ItemRulesWorld w;
    w.control.inventory_open = true;
    EXPECT_FALSE(allow_item_pickup(w.rules, w.spawn("wand")));
    EXPECT_EQ(w.pick_up.pending_wand, 0);
    EXPECT_TRUE(w.world->take_messages().empty());
    EXPECT_FALSE(allow_item_pickup(w.rules, w.spawn("flask")));
    EXPECT_EQ(descriptions(*w.world), std::vector<std::string>{"Close the inventory first to pick '$item_flask'"});
    EXPECT_TRUE(allow_item_pickup(w.rules, w.spawn("coin")));  // not an inventory item
}

// The first number of a location picks the row: 1 fills wand_slots, 2 item_slots and 3 full_slots.
// A full wand or item row makes room by dropping the selected entry, whereas a full card row
// refuses.
TEST(ItemPickUpRules, TheChosenWandTakesTheSelectedSlotAndCardsGetNoRoom) {
    ItemRulesWorld w;
    std::vector<int> wands;
    for (int i = 0; i < 4; ++i) wands.push_back(w.spawn("wand"));
    for (int i = 0; i < 4; ++i) w.player.inventory->put_at(wands[size_t(i)], {1, 0, i});
    w.player.selected_wand_slot = 2;
    const int found = w.spawn("wand");
    w.pick_up.wand_choice = true;
    EXPECT_TRUE(allow_item_pickup(w.rules, found));
    const EntityRecord& dropped = *w.world->find_entity(wands[2]);
    // The rule only frees the slot; it does not store the found wand there, so the slot reads 0
    // after a successful call.
    EXPECT_EQ(w.player.inventory->wand_slots[2], 0);
    EXPECT_EQ(dropped.parent, 0);
    EXPECT_EQ(dropped.x, 100);
    // The swapped-out wand is released 5 above the player, at 200 - 5 = 195.
    EXPECT_EQ(dropped.y, 195);
    EXPECT_TRUE(w.world->take_messages().empty());

    for (int i = 0; i < 16; ++i) w.player.inventory->put_at(w.spawn("card"), {3, 0, i});
    const int card = w.spawn("card");
    EXPECT_FALSE(allow_item_pickup(w.rules, card));
    EXPECT_EQ(descriptions(*w.world),
              std::vector<std::string>{"Cannot pick 'item'. Please get rid of an item to make space for it"});
    // Every card slot is still filled, so the refusal came from a full row and no card was thrown
    // out to make room.
    for (int id : w.player.inventory->full_slots) EXPECT_NE(id, 0);

    for (int i = 0; i < 4; ++i) w.player.inventory->put_at(w.spawn("flask"), {2, 0, i});
    // With -1 no flask is in hand, so there is nothing to swap out and the full row refuses.
    // Selecting slot 1 below makes the same pick-up succeed.
    w.player.selected_item_slot = -1;
    EXPECT_FALSE(allow_item_pickup(w.rules, w.spawn("flask")));
    EXPECT_EQ(descriptions(*w.world).size(), 1u);
    w.player.selected_item_slot = 1;
    const int in_hand = w.player.inventory->item_slots[1];
    EXPECT_TRUE(allow_item_pickup(w.rules, w.spawn("flask")));
    EXPECT_EQ(w.world->find_entity(in_hand)->parent, 0);
}

// The items are stored as card, flask, wand but come back as wand, flask, card: the result follows
// the rows, not the order of storing. For other entities the direct children that are items are
// listed.
TEST(ItemPickUpRules, HeldItemsAreTheFilledSlotsOrTheItemChildren) {
    ItemRulesWorld w;
    const int card = w.spawn("card"), wand = w.spawn("wand"), flask = w.spawn("flask");
    w.player.inventory->put_at(card, {3, 0, 5});
    w.player.inventory->put_at(flask, {2, 0, 3});
    w.player.inventory->put_at(wand, {1, 0, 1});
    EXPECT_EQ(inventory_items_of(*w.world, w.player.inventory.get(), w.player_id),
              (std::vector<int>{wand, flask, card}));

    const int creature = w.world->create_entity("creature");
    // The rock has no ItemComponent and the nested coin is a grandchild, so neither may appear in
    // the creature's list.
    const int held = w.spawn("coin"), rock = w.world->create_entity("rock"), nested = w.spawn("coin");
    w.world->add_child(creature, rock);
    w.world->add_child(creature, held);
    w.world->add_child(held, nested);
    EXPECT_EQ(inventory_items_of(*w.world, w.player.inventory.get(), creature), std::vector<int>{held});
    EXPECT_EQ(inventory_items_of(*w.world, nullptr, w.player_id).size(), 3u);  // no inventory: its item children
}

// Covers a dead held item, which is only forgotten, and then a live one, which is thrown, made
// unpickable for a while and reported to its throw script.
TEST(ItemPickUpRules, ACreatureThrowsItsLiveItemUpAndAwayForLater) {
    ItemRulesWorld w(std::map<std::string, std::string>{
        {"data/scripts/kr_throw.lua", "function throw_item(x0, y0, x1, y1) _G.kr_thrown = x0 .. ' ' .. y0 end\n"}});
    const int creature = w.world->create_entity("creature");
    const int dead = w.spawn("coin");
    w.world->kill_entity(dead);
    w.npc_items[creature].item = dead;
    w.npc_items[creature].aiming = true;
    // Comparing whole generator states catches even a single draw, which would shift all later
    // random results.
    const std::mt19937 before = w.rng;
    npc_drop_held_item(w.rules, creature, 10, 20);
    EXPECT_EQ(w.npc_items[creature].item, 0);
    EXPECT_FALSE(w.npc_items[creature].aiming);
    EXPECT_EQ(w.rng, before);  // nothing drawn

    const int item = w.spawn("coin");
    w.world->add_child(creature, item);
    w.world->create_component(item, "LuaComponent", {{"script_throw_item", "data/scripts/kr_throw.lua"}});
    w.npc_items[creature].item = item;
    w.world->set_frame(40);
    std::vector<double> velocity;
    // Replaces the real release routine with a recorder. This works after construction because the
    // rules refer to the fixture's member instead of holding their own copy.
    w.release = [&](int id, double x, double y, double vx, double vy) {
        EXPECT_EQ(id, item);
        velocity = {x, y, vx, vy};
    };
    test::SwitchGuard log(behaviour_switches().ai_log, true);
    testing::internal::CaptureStdout();
    npc_drop_held_item(w.rules, creature, 10, 20);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "frame 40: npc " + std::to_string(creature) + " drops " + std::to_string(item) + "\n");
    ASSERT_EQ(velocity.size(), 4u);
    EXPECT_EQ(velocity[0], 10);
    // The item starts 15 above the given point: 20 - 15 = 5. The throw script below receives the
    // same start.
    EXPECT_EQ(velocity[1], 5);
    // The direction is random, so only the speed of 160 per second, taken per frame at 60 frames,
    // and the upward sign are checked.
    EXPECT_NEAR(std::hypot(velocity[2], velocity[3]), 160.0 / 60.0, 1e-9);
    EXPECT_LT(velocity[3], 0);  // upward
    // Frame 40 plus 100. The recorder does not touch the item, so this value comes from the drop
    // itself.
    EXPECT_EQ(w.item_field(item, "next_frame_pickable"), "140");
    lua_getglobal(w.lua.L, "kr_thrown");
    EXPECT_STREQ(lua_tostring(w.lua.L, -1), "10 5");
    lua_pop(w.lua.L, 1);
}

}  // namespace
}  // namespace kr

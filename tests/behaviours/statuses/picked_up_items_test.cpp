// The placement of picked-up items: what counts as an inventory item, a wand
// that finds no slot, a wand going to its reserved slot, the active slot after
// the held wand is gone, and entries taken out of the list before the read index.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "behaviours/picked_up_items.h"
#include "behaviours/player_inventory.h"
#include "entities/entity_runtime.h"
#include "entity_test_support.h"
#include "inventory_test_support.h"

namespace kr {
namespace {

// Feeds item entities into the world's inventory list and checks where the placement pass puts
// them and which wand is active afterwards. pick only spawns an item and appends it to the list;
// the move into a slot happens at the next tick. The pass changes the active slot and the
// reservations kept by the fixture, and equipping goes through callbacks that also record each
// wand. Tests that need occupied slots fill them directly with spawn_item_at, bypassing the list.
struct PickedUpItemsTest : testing::Test {
    std::unique_ptr<Wak> wak = test::make_archive({
        {"data/e/wand.xml",
         R"(<Entity tags="wand"><ItemComponent/><AbilityComponent use_gun_script="1"><gun_config deck_capacity="3"/></AbilityComponent></Entity>)"},
        {"data/e/card.xml", R"(<Entity><ItemComponent/><ItemActionComponent action_id="SPARK"/></Entity>)"},
        {"data/e/gold_nugget.xml", R"(<Entity tags="gold_nugget"><ItemComponent/></Entity>)"},
    });
    EntityRuntime world{wak.get(), nullptr};
    PlayerInventory inv{world, nullptr};
    int active_wand = 0;
    int held_item = -1;
    std::map<int, int> reserved;
    int equipped = 0;
    std::vector<int> equips;

    void SetUp() override { world.set_player(world.create_entity("player")); }
    // The item is alive and listed but not yet placed when this returns, which leaves room to set
    // a reservation before the tick.
    int pick(const std::string& name) {
        const int id = test::spawn_item(world, name);
        world.inventory_list.push_back(id);
        return id;
    }
    void tick(bool log = false) {
        PickedUpItems p{.world = world,
                        .inventory = inv,
                        .active_wand_slot = active_wand,
                        .active_item_slot = held_item,
                        .reserved_wand_slots = reserved};
        p.equipped_wand = [this] { return equipped; };
        p.equip = [this](int wand) {
            // The callback updates the same variable that equipped_wand reads, so a wand equipped
            // in one tick is the held one in the next.
            equipped = wand;
            equips.push_back(wand);
        };
        p.frame = 7;
        p.log = log;
        place_picked_up_items(p);
    }
};

TEST_F(PickedUpItemsTest, OnlyInventoryItemsArePlaced) {
    const int nugget = pick("gold_nugget"), card = pick("card");
    tick();
    // Kind 0 means the item is in no inventory slot. The nugget is passed over, yet the index
    // below reaches 2, so it counts as dealt with and later ticks start after it.
    EXPECT_EQ(inv.location_of(nugget).kind, 0);
    EXPECT_EQ(inv.location_of(card).kind, 3);
    EXPECT_EQ(world.inventory_list_placed, 2u);
}

TEST_F(PickedUpItemsTest, AWandWithoutAFreeSlotStaysInTheWorld) {
    // All four wand slots are filled beforehand, leaving the picked-up wand nowhere to go.
    for (int k = 0; k < 4; ++k) test::spawn_item_at(inv, "wand", {1, 0, k});
    const int wand = pick("wand");
    testing::internal::CaptureStdout();
    tick(true);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "frame 7: item " + std::to_string(wand) + " (data/e/wand.xml) NOT placed\n");
    EXPECT_TRUE(world.is_alive(wand));
    EXPECT_EQ(inv.location_of(wand).kind, 0);
}

TEST_F(PickedUpItemsTest, AReservedActiveSlotEquipsTheNewWand) {
    active_wand = 2;
    // Slots 0 and 3 are also free, so landing in 2 shows that the reservation decides. Because 2
    // is the active slot the wand is equipped at once, and the used reservation is erased.
    test::spawn_item_at(inv, "wand", {1, 0, 1});
    const int wand = pick("wand");
    reserved[wand] = 2;
    tick();
    EXPECT_EQ(inv.wand_slots[2], wand);
    EXPECT_EQ(equips, std::vector<int>{wand});
    EXPECT_TRUE(reserved.empty());
    EXPECT_EQ(active_wand, 2);
}

TEST_F(PickedUpItemsTest, TheHeldWandDestroyedSelectsTheFirstWandLeft) {
    const int held = test::spawn_item_at(inv, "wand", {1, 0, 0});
    const int other = test::spawn_item_at(inv, "wand", {1, 0, 2});
    equipped = held;
    // This tick runs with the held wand still alive and settles slot 0 as active. The kill then
    // leaves slots 0 and 1 empty, so the search for the first remaining wand ends at 2.
    tick();
    EXPECT_EQ(active_wand, 0);
    world.kill_entity(held);
    tick();
    EXPECT_EQ(inv.wand_slots[0], 0);
    EXPECT_EQ(active_wand, 2);
    EXPECT_EQ(inv.wand_slots[2], other);
}

TEST_F(PickedUpItemsTest, AnEntryTakenOutBeforeTheIndexKeepsLaterPickUpsPlaced) {
    const int flask = pick("card");
    tick();
    world.remove_from_inventory_list(flask);
    // The removal has to pull the index back from 1 to 0. If it stayed at 1, the next pick-up
    // would sit at position 0 of the shortened list, behind the index, and would never be placed.
    EXPECT_EQ(world.inventory_list_placed, 0u);
    const int next = pick("card");
    tick();
    EXPECT_NE(inv.location_of(next).kind, 0);
}

}  // namespace
}  // namespace kr

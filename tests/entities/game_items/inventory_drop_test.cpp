// The engine-side bodies of the drop and ending hooks over a recording
// release service and a fixed random source.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "entities/entity_runtime.h"
#include "entities/inventory_drop.h"
#include "game_items_host.h"

namespace kr {
namespace {

// One recorded throw. The doubles are compared exactly, which works because the expected values,
// such as 0.5 and -1, have exact binary forms.
struct Release {
    int item;
    double x, y, vx, vy;
    bool operator==(const Release&) const = default;
};

// A holder at (40, 30) with two items known only through the inventory hook. The hooks and the
// release service capture this object's address, so it must stay where it was built.
struct DropWorld {
    test::ItemsHost w;
    std::vector<Release> released;
    std::vector<std::pair<int, int>> killed;
    InventoryDropTargets targets;
    int holder = 0;

    DropWorld() {
        holder = w.rt->create_entity("holder");
        w.rt->find_entity(holder)->x = 40;
        w.rt->find_entity(holder)->y = 30;
        w.rt->hooks.inventory_items = [](int) { return std::vector<int>{11, 12}; };
        w.rt->hooks.kill_inventory_item = [this](int h, int item) { killed.emplace_back(h, item); };
        targets.release_item_to_world = [this](int item, double x, double y, double vx, double vy) {
            released.push_back({item, x, y, vx, vy});
        };
        // Gives 0.0, 0.75, 0.0 and so on. The counter lives in the lambda, so each DropWorld
        // starts again at 0.0.
        targets.random_unit = [n = 0]() mutable { return (n++ % 2) ? 0.75 : 0.0; };
    }
};

TEST(LuaGameApiOrbs, DroppedItemsAreThrownUpFromTheHolderAndDestroyedOnesKilled) {
    for (int mode : {0, 1}) {
        DropWorld d;
        drop_inventory_items(*d.w.rt, d.targets, d.holder, mode);
        // Items start 5 above the holder, 30 - 5 = 25. One random number r per item sets the
        // sideways speed as 2r - 1: 0.0 gives -1.0 for item 11 and 0.75 gives 0.5 for item 12. The
        // upward speed is -1 for both.
        EXPECT_EQ(d.released, (std::vector<Release>{{11, 40, 25, -1.0, -1}, {12, 40, 25, 0.5, -1}})) << mode;
        EXPECT_TRUE(d.killed.empty());
    }
    DropWorld d;
    // When this function returns true its position replaces the holder's own. The lift of 5 still
    // applies, so a y of 9 becomes 4.
    d.targets.slot_position = [](int, double& x, double& y) {
        x = 7;
        y = 9;
        return true;
    };
    drop_inventory_items(*d.w.rt, d.targets, d.holder, 0);
    EXPECT_EQ(d.released.front(), (Release{11, 7, 4, -1.0, -1}));  // the GPU slot's position wins
    d.released.clear();
    // Mode 2 hands each item to the kill hook and throws nothing, while modes 0 and 1 both throw.
    drop_inventory_items(*d.w.rt, d.targets, d.holder, 2);
    EXPECT_EQ(d.killed, (std::vector<std::pair<int, int>>{{d.holder, 11}, {d.holder, 12}}));
    EXPECT_TRUE(d.released.empty());

    d.killed.clear();
    drop_inventory_items(*d.w.rt, d.targets, 999, 2);  // no such holder
    d.targets.release_item_to_world = nullptr;         // no release service: nothing is thrown
    drop_inventory_items(*d.w.rt, d.targets, d.holder, 0);
    EXPECT_TRUE(d.killed.empty());
    EXPECT_TRUE(d.released.empty());
}

TEST(LuaGameApiOrbs, EndingsAreImportantMessages) {
    test::ItemsHost w;
    // Untranslated keys show as their readable fallback.
    for (auto [which, text] : {std::tuple{1, "Log ending"}, {2, "Log ending2"}, {0, "Log ending"}}) {
        // The value 0 gives the same text as 1, and 2 puts its number at the end. Taking the
        // messages empties the queue, so each round sees its own message only.
        show_ending_message(*w.rt, which);
        const std::vector<OnScreenMessage> messages = w.rt->take_messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title, "");
        EXPECT_EQ(messages[0].description, text);
        EXPECT_TRUE(messages[0].important);
    }
}

}  // namespace
}  // namespace kr

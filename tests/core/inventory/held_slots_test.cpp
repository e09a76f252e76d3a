// The held slot: the wheel over the occupied slots, the number keys, the
// emptied item slot and the sound of a new hold.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/stages/held_slots.h"

namespace kr {
namespace {

struct Hand {
    int wand_slot = 0, item_slot = -1;
    std::array<int, 4> wands{}, items{};
    int equipped = 0;
    std::vector<int> equips;
    int sounds = 0;

    void run(const HeldSlotInputs& in) {
        HeldSlotServices s;
        s.equipped_wand = [this] { return equipped; };
        s.equip = [this](int w) {
            equipped = w;
            equips.push_back(w);
        };
        s.item_equipped = [this] { ++sounds; };
        select_held_slot({wand_slot, item_slot, wands, items}, in, s);
    }
    int held() const { return held_index(wand_slot, item_slot); }
};

HeldSlotInputs wheel(int steps) {
    HeldSlotInputs in;
    in.controllable = true;
    in.wheel_steps = steps;
    return in;
}

HeldSlotInputs key(int slot) {
    HeldSlotInputs in;
    in.controllable = true;
    in.key_slot = slot;
    return in;
}

TEST(HeldSlots, TheWheelWalksTheOccupiedSlotsBothWays) {
    Hand h;
    h.run(wheel(1));  // nothing in any slot: nothing happens
    EXPECT_EQ(h.held(), 0);
    EXPECT_EQ(h.sounds, 0);

    h.wands = {10, 0, 0, 0};
    h.equipped = 10;
    h.run(wheel(1));  // one slot: the wheel keeps it, silently
    h.run(wheel(-1));
    EXPECT_EQ(h.held(), 0);
    EXPECT_EQ(h.sounds, 0);

    h.wands = {10, 0, 12, 0};
    h.items = {0, 21, 0, 0};
    h.run(wheel(1));
    EXPECT_EQ(h.held(), 2);
    EXPECT_EQ(h.equipped, 12);
    h.run(wheel(3));  // several notches still move one place
    EXPECT_EQ(h.held(), 5);
    EXPECT_EQ(h.wand_slot, 2);  // an item keeps the wand slot
    h.run(wheel(1));            // wraps
    EXPECT_EQ(h.held(), 0);
    EXPECT_EQ(h.equipped, 10);
    h.run(wheel(-1));  // back, wrapping
    EXPECT_EQ(h.held(), 5);
    EXPECT_EQ(h.sounds, 4);

    // Closed inventory, no brush and a controllable player only.
    HeldSlotInputs open = wheel(1);
    open.inventory_open = true;
    HeldSlotInputs brush = wheel(1);
    brush.brush_mode = true;
    HeldSlotInputs camera = wheel(1);
    camera.controllable = false;
    for (const HeldSlotInputs& in : {open, brush, camera}) h.run(in);
    EXPECT_EQ(h.held(), 5);
    EXPECT_EQ(h.sounds, 4);
}

TEST(HeldSlots, NumberKeysHoldOccupiedSlotsOnly) {
    Hand h;
    h.wands = {10, 11, 0, 0};
    h.items = {0, 0, 22, 0};
    h.equipped = 10;
    const struct {
        int key;
        int held;
        int sounds;
    } cases[] = {
        {1, 1, 1},  // key 2: wand slot 1
        {1, 1, 1},  // again: already held, silent
        {2, 1, 1},  // key 3: an empty wand slot
        {6, 6, 2},  // key 7: item slot 2
        {4, 6, 2},  // key 5: an empty item slot
        {0, 0, 3},  // key 1: back to a wand, the item lets go
        {7, 0, 3},  // key 8: empty
    };
    for (const auto& c : cases) {
        h.run(key(c.key));
        EXPECT_EQ(h.held(), c.held) << "key " << c.key + 1;
        EXPECT_EQ(h.sounds, c.sounds) << "key " << c.key + 1;
    }
    EXPECT_EQ(h.equips, (std::vector<int>{11, 10}));
    HeldSlotInputs brush = key(1);
    brush.brush_mode = true;
    h.run(brush);
    EXPECT_EQ(h.held(), 0);
}

TEST(HeldSlots, TheHandFollowsItsSlots) {
    Hand h;
    h.wands = {10, 0, 0, 0};
    h.items = {0, 21, 0, 0};
    h.item_slot = 1;
    h.run({});  // the held wand gets equipped
    EXPECT_EQ(h.equipped, 10);
    h.items[1] = 0;  // the held flask is gone
    h.run({});
    EXPECT_EQ(h.item_slot, -1);
    EXPECT_EQ(h.sounds, 0);
}

}  // namespace
}  // namespace kr

#pragma once
// Which of the player's eight slots is in the hand: the number keys and the
// mouse wheel change it, an emptied item slot lets go of it, and the wand in
// the held wand slot stays equipped in the gun runtime.
#include <array>
#include <functional>
#include <optional>

namespace kr {

// What one tick's selection reads.
struct HeldSlotInputs {
    bool controllable = false;    // the player exists and the free camera is off
    bool brush_mode = false;      // the left button paints; keys and the wheel select nothing
    bool inventory_open = false;  // the wheel selects nothing while the screen is open
    std::optional<int> key_slot;  // a number key 1..8 as slot 0..7
    int wheel_steps = 0;          // 1 or more: turned towards the user (forward), below 0: away (back)
};

// The held slots and the slots' entities (0: empty).
struct HeldSlots {
    int& wand_slot;  // 0..3
    int& item_slot;  // -1 or 0..3
    const std::array<int, 4>& wands;
    const std::array<int, 4>& items;
};

// The gun runtime's hand and the sound of a new hold; an empty member does nothing.
struct HeldSlotServices {
    std::function<int()> equipped_wand = {};
    std::function<void(int wand)> equip = {};
    std::function<void()> item_equipped = {};  // "ui/item_equipped" at the player
};

// The held index 0..7: the item slot + 4 while an item is held, else the wand slot.
int held_index(int wand_slot, int item_slot);

// One tick: the hand's wand equipped, then the key's or the wheel's choice; the sound plays when the held index
// changed through either.
void select_held_slot(HeldSlots slots, const HeldSlotInputs& in, const HeldSlotServices& services);

}  // namespace kr

/*
 * Settles what the player holds in one tick: the equipped wand is synchronised first, then the
 * wheel, the number key and the release of an emptied item slot follow. HeldSlots carries
 * references, so changes made through the by-value copy reach the caller's slot numbers.
 */
#include "core/stages/held_slots.h"

#include <algorithm>
#include <vector>

namespace kr {

namespace {

int entity_in(const HeldSlots& s, int index) { return index < 4 ? s.wands[size_t(index)] : s.items[size_t(index - 4)]; }

// Clearing item_slot puts the wand back in the hand, as a held item takes precedence. Returning
// from an item to the same wand slot skips equip.
void hold_wand(HeldSlots& s, int slot, const HeldSlotServices& services) {
    const bool changed = s.wand_slot != slot;
    s.wand_slot = slot;
    s.item_slot = -1;
    if (changed && services.equip) services.equip(s.wands[size_t(slot)]);
}

// Moves one occupied slot per tick, however many steps came, and wraps round. With slots 0, 2 and
// 5 occupied and 5 held, forward gives (2 + 1) % 3 = 0, slot 0; back gives (2 + 2) % 3 = 1, slot
// 2.
void turn_wheel(HeldSlots& s, int steps, const HeldSlotServices& services) {
    std::vector<int> occupied;
    for (int i = 0; i < 8; ++i)
        if (entity_in(s, i) != 0) occupied.push_back(i);
    if (occupied.empty()) return;
    const int n = int(occupied.size());
    const auto at = std::find(occupied.begin(), occupied.end(), held_index(s.wand_slot, s.item_slot));
    const int pos = at == occupied.end() ? 0 : int(at - occupied.begin());
    const int next = occupied[size_t(steps >= 1 ? (pos + 1) % n : (pos + n - 1) % n)];
    if (next < 4)
        hold_wand(s, next, services);
    else
        s.item_slot = next - 4;
}

}  // namespace

int held_index(int wand_slot, int item_slot) { return item_slot >= 0 ? item_slot + 4 : wand_slot; }

void select_held_slot(HeldSlots s, const HeldSlotInputs& in, const HeldSlotServices& services) {
    if (services.equipped_wand && services.equip) {
        const int wand = s.wands[size_t(std::clamp(s.wand_slot, 0, 3))];
        if (wand != services.equipped_wand()) services.equip(wand);
    }
    const int before = held_index(s.wand_slot, s.item_slot);
    const bool selecting = in.controllable && !in.brush_mode;
    bool used = false;
    if (selecting && !in.inventory_open && in.wheel_steps != 0) {
        turn_wheel(s, in.wheel_steps, services);
        used = true;
    }
    if (selecting && in.key_slot && *in.key_slot >= 0 && *in.key_slot < 8) {
        const int k = *in.key_slot;
        if (k < 4 && s.wands[size_t(k)] != 0 && k != before) hold_wand(s, k, services);
        if (k >= 4 && s.items[size_t(k - 4)] != 0) s.item_slot = k - 4;
        used = true;
    }
    // Runs even when nothing may be selected; the wand slot was kept, so the hand falls back to
    // it.
    if (s.item_slot >= 0 && (s.item_slot > 3 || s.items[size_t(s.item_slot)] == 0)) s.item_slot = -1;
    if (used && held_index(s.wand_slot, s.item_slot) != before && services.item_equipped) services.item_equipped();
}

}  // namespace kr

#pragma once
// What the frame's interface tells the input and the clock: the modal panels
// that take Esc and hold the tick, and the rectangles a click lands on
// instead of casting.
#include <span>
#include <vector>

#include "behaviours/player_control.h"

namespace kr {

// The modal panels up at the end of the frame's HUD steps.
struct ModalPanels {
    bool new_wand_dialog = false;   // no tick runs while it is up
    bool spell_text_input = false;  // the spell panel takes typed text

    // Esc closes a panel instead of quitting.
    bool panel_open() const { return new_wand_dialog || spell_text_input; }
};

// The UI hit list the next control step reads: the inventory's rectangles of the last tick and the panels'
// clickable rectangles of the frame.
struct UiHitList {
    std::vector<UiHitRect> inventory;  // rebuilt by each tick's inventory step
    std::vector<UiHitRect> panels;     // rebuilt by each frame's panels

    // Both lists, the inventory's first.
    std::span<const UiHitRect> joined() {
        all_.assign(inventory.begin(), inventory.end());
        all_.insert(all_.end(), panels.begin(), panels.end());
        return all_;
    }

private:
    std::vector<UiHitRect> all_;
};

}  // namespace kr

#pragma once
// What the tick's inventory and flask steps keep from tick to tick, and the
// one-shot inputs they share.
#include "core/stages/flask_actions.h"
#include "core/stages/inventory_screen.h"

namespace kr {

struct InventoryTickState {
    InventoryScreenState screen;
    FlaskActionState flasks;
    bool q_pressed = false;       // the one-shot Q of this tick, taken from the window by the inventory step
    bool attack_pressed = false;  // the polymorphed fire input went down since the last tick
};

}  // namespace kr

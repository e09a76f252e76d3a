// The end of the materials step: the number keys and the wheel choose the
// held slot, and the held wand stays equipped.
#include "core/stages/held_slots.h"
#include "audio/sounds/audio_state.h"
#include "behaviours/player_inventory.h"
#include "behaviours/player_state.h"
#include "core/loop/frame_state.h"
#include "core/tick/tick_passes.h"
#include "gpu/ctrl_record.h"
#include "platform/window_input.h"
#include "spells/gun_runtime.h"

namespace kr {

void held_slots_pass(TickContext& tick) {
    PlayerState& player = tick.player;
    if (!player.inventory) return;
    HeldSlotInputs in;
    const PlayerControlState& control = tick.frame.control;
    in.controllable = control.active;
    in.brush_mode = control.brush_mode;
    in.inventory_open = control.inventory_open;
    if (WindowInput* w = tick.input) {
        // The slot number is taken only with a fresh request. Otherwise the number left from an
        // earlier key press would choose its slot again on every tick.
        if (w->number_key_request) in.key_slot = w->number_key_slot;
        in.wheel_steps = w->wheel_steps;
        // Key and wheel are used up here, so one press or turn acts in one tick. They are cleared
        // even when the player is not controllable or the inventory is open, so such input is not
        // saved for later.
        w->number_key_request = false;
        w->wheel_steps = 0;
    }
    HeldSlotServices services;
    // Without a gun both wand callbacks stay empty.
    if (GunRuntime* gun = player.gun.get()) {
        services.equipped_wand = [gun] { return int(gun->equipped_wand()); };
        services.equip = [gun](int wand) { gun->equip(wand); };
    }
    // The lambda holds the tick by reference and reads the player's position when the sound plays,
    // so it must not be kept after this pass.
    if (tick.audio && tick.ctrl)
        services.item_equipped = [&tick] {
            tick.audio->client.play_event("ui/item_equipped", tick.ctrl[kCtrlPlayerX], tick.ctrl[kCtrlPlayerY], 1.0f);
        };
    PlayerInventory& inv = *player.inventory;
    select_held_slot({player.selected_wand_slot, player.selected_item_slot, inv.wand_slots, inv.item_slots}, in,
                     services);
}

}  // namespace kr

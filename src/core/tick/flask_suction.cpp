// The tick's flask suction: the flask in the player's hand sucks liquid at
// its mouth, and the flasks lying in the world suck above themselves.
#include "behaviours/player_inventory.h"
#include "behaviours/player_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/startup/core_switches.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"
#include "spells/material_sucker.h"

namespace kr {

void flask_suction_pass(TickContext& tick) {
    EntityWorldState& ent = tick.entities;
    const PlayerState& player = tick.player;
    if (!ent.world || !ent.gpu_slots || !player.inventory || !tick.materials || !tick.material_records) return;
    const PlayerControlState& control = tick.frame.control;
    FlaskSuctionInputs in;
    in.controllable = control.active;
    in.fire_held = control.fire;
    // No item is held when the index is negative or past the end of the slots; held_item then
    // keeps its default and the pass still runs, because flasks lying in the world suck too.
    const int held = player.selected_item_slot;
    if (held >= 0 && size_t(held) < player.inventory->item_slots.size())
        in.held_item = player.inventory->item_slots[size_t(held)];
    // As in flask_actions_pass, a negative aim_x marks the target below as meaningless. Otherwise
    // view origin plus aim gives world cells: 500 + 100 = 600.
    in.mouse_known = control.aim_x >= 0;
    in.target_x = control.aim_x + tick.view.view_x;
    in.target_y = control.aim_y + tick.view.view_y;
    in.item_slots = player.inventory->item_slots;
    in.ents = ent.gpu_slots->ents;
    in.slot_entities = ent.slot_entities;
    in.slots = ent.slots;
    FlaskSuckerWorld w{*ent.world,
                       *tick.materials,
                       *tick.material_records,
                       tick.reads.cells_if_read(),
                       tick.reads.cells_x,
                       tick.reads.cells_y,
                       tick.frame.cell_edits,
                       ent.host_passes.suckers.flask_claims,
                       ent.rng,
                       core_switches().flask_debug};
    // The world struct refers to flask_claims inside the same sucker state that is passed as the
    // first argument. entity_host_passes_pass hands this state to run_material_suckers as well, so
    // a change to it concerns both passes.
    run_flask_suction(ent.host_passes.suckers, w, in);
}

}  // namespace kr

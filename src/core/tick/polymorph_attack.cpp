// The tick's ranged attack of the creature a polymorphed player became.
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"
#include "spells/frame/projectile_state.h"

namespace kr {

// Passes the attack press and the mouse target of a polymorphed player to run_polymorph_attack,
// which gets the creature shot queue and the next shot frame to work with. The press flag is
// cleared on each path, so a press counts for one tick.
void polymorph_attack_pass(TickContext& tick) {
    EntityWorldState& ent = tick.entities;
    bool& pressed = tick.frame.inventory.attack_pressed;
    PlayerPolymorph& polymorph = ent.polymorph.player;
    if (!ent.world || !ent.gpu_slots || !tick.projectiles || !polymorph.active) {
        // Dropped here too, or an old press would fire as soon as a polymorph starts.
        pressed = false;
        return;
    }
    const PlayerControlState& control = tick.frame.control;
    PolymorphAttackInputs in;
    in.frame = tick.frame.clock.tick;
    in.pressed = pressed;
    // A negative aim means no mouse position. It is tested before the view is added, since -1 in a
    // view at 600 would become 599.
    in.mouse_known = control.aim_x >= 0;
    in.target_x = control.aim_x + tick.view.view_x;
    in.target_y = control.aim_y + tick.view.view_y;
    in.body = polymorph.body;
    in.record = &ent.gpu_slots->ents[0];
    in.log = entity_switches().script_log;
    pressed = false;
    run_polymorph_attack(in, *ent.world, ent.table ? &ent.table->defs : nullptr, ent.rng, polymorph.next_shot_frame,
                         tick.projectiles->queues.creature_shot_queue);
}

}  // namespace kr

// The first pass of every tick: the entity world takes the tick as its frame
// number, the positions and the player's hit points the GPU computed, and the
// player picks up what lies near and uses the interactables.
#include "behaviours/entity_slot_sync.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/startup/core_switches.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "gpu/ctrl_record.h"

namespace kr {

namespace {

constexpr int kInteractEvery = 20;
constexpr int kInteractTicks = 120;

}  // namespace

bool interact_due(int tick, int from) {
    return from >= 0 && tick >= from && (tick - from) % kInteractEvery == 0 && tick < from + kInteractTicks;
}

void entity_sync_pass(TickContext& t) {
    EntityWorldState& ent = t.entities;
    if (!ent.world) return;
    const int tick = t.frame.clock.tick;
    ent.world->set_frame(tick);
    if (!ent.gpu_slots || !ent.player_present) return;
    take_gpu_positions(*ent.gpu_slots);
    take_gpu_player_hp(*ent.gpu_slots);
    const bool interact = t.frame.interact_request || interact_due(tick, core_switches().interact);
    t.frame.interact_request = false;
    const double x = t.ctrl[kCtrlPlayerX], y = t.ctrl[kCtrlPlayerY];
    // No tick runs while the new-wand dialog is open, so the pick-ups need no test of it.
    ent.world->pick_up_items_near(x, y, interact);
    ent.world->use_interactables(ent.world->player, x, y, interact);
}

}  // namespace kr

// Game effects, emitters: the emitters of the entities game effects hang on,
// the player's jetpack and fast-movement particles with the player's own
// emitters, and every other emitter entity near the window, each at its
// parent's position when it has a parent.
#include "spells/particle_emitters.h"
#include "behaviours/item_component_active.h"
#include "behaviours/player_inventory.h"
#include "behaviours/player_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/view_state.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/read_back_record.h"
#include "gpu/ctrl_record.h"
#include "spells/emitter_passes.h"
#include "spells/frame/projectile_state.h"

namespace kr {

namespace {

constexpr double kViewCentreX = 512, kViewCentreY = 288;

// The entity in the player's hand: the selected item, else the selected wand; 0 when none.
int held_item(const PlayerState& w) {
    if (!w.inventory) return 0;
    const PlayerInventory& inv = *w.inventory;
    if (w.selected_item_slot >= 0 && size_t(w.selected_item_slot) < inv.item_slots.size())
        return inv.item_slots[size_t(w.selected_item_slot)];
    if (w.selected_wand_slot >= 0 && size_t(w.selected_wand_slot) < inv.wand_slots.size())
        return inv.wand_slots[size_t(w.selected_wand_slot)];
    return 0;
}

}  // namespace

void particle_emitters_pass(TickContext& tick) {
    EntityRuntime* world = tick.entities.world.get();
    if (!world || !tick.projectiles) return;
    ProjectileState& projectiles = *tick.projectiles;
    const ReadBacks reads = tick.reads;
    const int held = held_item(tick.player);

    EmitterTargets t;
    t.world = world;
    t.materials = tick.materials;
    t.wak = tick.wak;
    t.list = projectiles.fx.requests;
    t.rng = &tick.entities.rng;
    t.images = &projectiles.fx.emitter_images;
    t.frame = world->frame_number();
    t.slot_position = [world, reads](int entity, double& x, double& y, bool& facing_left) {
        const EntityRecord* e = world->find_entity(entity);
        const EntityState* record = e && e->gpu_slot >= 0 ? read_back_record(reads, uint32_t(e->gpu_slot)) : nullptr;
        if (!record) return false;
        x = record->a.x;
        y = record->a.y;
        facing_left = record->st.y < 0;
        return true;
    };
    t.component_active = [world, held](int component) { return item_component_active(*world, component, held); };

    const EmitterPassWorld w{
        *world,
        projectiles.twins,
        tick.entities.player_present ? read_back_record(reads, 0) : nullptr,
        tick.ctrl ? tick.ctrl[kCtrlPlayerFlight] : 0.0f,
        tick.view.view_x + kViewCentreX,
        tick.view.view_y + kViewCentreY,
        [&t](int owner, int emitter, bool twin) { update_particle_emitter(t, owner, emitter, twin); }};
    run_emitter_passes(tick.entities.game_effects.movement_emitters, w);
}

}  // namespace kr

// The tick's particle emitters: the player's own, then every other entity's
// near the window, each at its parent's position when it has a parent. A
// projectile twin's emitters run only when it has one without an image
// animation, and then only those with one (the others follow the GPU projectile).
#include <cmath>

#include "behaviours/item_component_active.h"
#include "behaviours/player_inventory.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/projectile_state.h"
#include "core/loop/view_state.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "spells/particle_emitters.h"

namespace kr {

namespace {

constexpr double kViewCentreX = 512, kViewCentreY = 288;
constexpr double kReachX = 1024, kReachY = 576;  // from the window centre

// The entity in the player's hand: the selected item, else the selected wand; 0 when none.
int held_item(const EntityWorldState& w) {
    if (!w.inventory) return 0;
    const PlayerInventory& inv = *w.inventory;
    if (w.selected_item_slot >= 0 && size_t(w.selected_item_slot) < inv.item_slots.size())
        return inv.item_slots[size_t(w.selected_item_slot)];
    if (w.selected_wand_slot >= 0 && size_t(w.selected_wand_slot) < inv.wand_slots.size())
        return inv.wand_slots[size_t(w.selected_wand_slot)];
    return 0;
}

bool has_plain_emitter(EntityRuntime& world, int entity) {
    for (int id : world.get_components(entity, "ParticleEmitterComponent", "", true)) {
        const ComponentRecord* c = world.find_component(id);
        if (!c) continue;
        const auto file = c->fields.find("image_animation_file");
        if (file == c->fields.end() || file->second.empty()) return true;
    }
    return false;
}

}  // namespace

void particle_emitters_pass(TickContext& tick) {
    EntityRuntime* world = tick.entities.world.get();
    if (!world || !tick.projectiles) return;
    ProjectileState& projectiles = *tick.projectiles;
    const ReadBacks reads = tick.reads;
    const int held = held_item(tick.entities);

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

    const int player = world->player;
    if (player != 0) update_particle_emitter(t, player, player, false);

    const double cx = tick.view.view_x + kViewCentreX, cy = tick.view.view_y + kViewCentreY;
    for (int id : world->entities_with_component("ParticleEmitterComponent")) {
        const EntityRecord* e = world->find_entity(id);
        if (!e || !e->alive || id == player) continue;
        if (std::fabs(e->x - cx) > kReachX || std::fabs(e->y - cy) > kReachY) continue;
        if (e->parent != 0) {
            if (world->is_alive(e->parent)) update_particle_emitter(t, e->parent, id, false);
            continue;
        }
        const bool twin = projectiles.twins.find_twin_of_entity(id) != nullptr;
        if (!twin || has_plain_emitter(*world, id)) update_particle_emitter(t, id, id, twin);
    }
}

}  // namespace kr

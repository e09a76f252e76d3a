/*
 * Moves an item from the player's inventory to the entity world and then, if it has a slot, to the
 * GPU record. The entity side comes first because it may be what gives the item a slot. Without an
 * inventory or a live item nothing happens, and without slots the work stops after the entity
 * side.
 */
#include "behaviours/released_item.h"

#include <cstdio>
#include <string>

#include "behaviours/behaviour_switches.h"
#include "behaviours/player_inventory.h"
#include "behaviours/player_state.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"

namespace kr {

namespace {

constexpr int kPickableAfter = 30;       // frames before a released item can be taken again
// Flags a carried item's slot may hold that would keep it out of the world or still in the air.
constexpr int32_t kReleaseCleared = ent_flag::freed | ent_flag::not_self_moving | ent_flag::hovering;
constexpr size_t kFlagWordOffset = ent_offset::st + 12;

// One item component with the animation set to 0 or false is enough to stop the spin; an item
// without the field spins.
bool spins(EntityRuntime& world, int item) {
    for (const int c : world.get_components(item, "ItemComponent", "", true)) {
        const std::string flag = world.component_text_or(c, "play_spinning_animation", "");
        if (flag == "0" || flag == "false") return false;
    }
    return true;
}

}  // namespace

void release_item_to_world(const ReleaseTargets& t, int item, double x, double y, double vx, double vy) {
    EntityRuntime& world = t.world;
    PlayerInventory* inventory = t.player.inventory.get();
    EntityRecord* e = world.find_entity(item);
    if (!e || !inventory) return;
    inventory->remove_item(item);
    const int frame = world.frame_number();
    if (behaviour_switches().inventory_log) {
        t.logged_items.push_back(item);
        std::printf("frame %d: item %d (%s) leaves the inventory at (%.0f, %.0f) with velocity (%.2f, %.2f)%c", frame,
                    item, e->filename.c_str(), x, y, vx, vy, '\n');
    }
    e->parent = 0;
    e->x = x;
    e->y = y;
    for (const int c : world.get_components(item, "ItemComponent", "", true)) {
        auto& fields = world.find_component(c)->fields;
        fields["is_pickable"] = "1";
        fields["next_frame_pickable"] = std::to_string(frame + kPickableAfter);
    }
    for (const int c : world.get_components(item, "SimplePhysicsComponent", "", true))
        world.set_component_enabled(c, true);
    // A negative slot means the item has none yet, and the spawn callback is the chance to get
    // one.
    if (e->gpu_slot < 0 && world.callbacks.on_entity_spawned) world.callbacks.on_entity_spawned(item);

    e = world.find_entity(item);  // the set-up may have spawned more entities
    if (!e || !t.slots || !is_ent_slot(e->gpu_slot)) return;
    const int slot = e->gpu_slot;
    EntityState& record = t.slots->ents[size_t(slot)];
    // The flag word goes up alone, then position and velocity together as one vector.
    record.st.w &= ~kReleaseCleared;
    upload_host_ent(*t.slots, slot, kFlagWordOffset, sizeof(int32_t));
    record.a = {float(x), float(y), float(vx), float(vy)};
    upload_host_ent(*t.slots, slot, ent_offset::a, sizeof(EntVec4));
    const float spin_start = 1.0f;  // the kernels' spin lane, on the GPU copy only
    gpu_write_ent(t.slots->upload, *t.slots->upload.g, uint32_t(slot), ent_offset::ex7, &spin_start, sizeof(float));
    if (spins(world, item) && !(record.st.w & ent_flag::body_prop)) t.spinning[item] = 0;  // no spin with a body
}

}  // namespace kr

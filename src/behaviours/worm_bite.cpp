// A worm's bite: every mortal creature of another herd close to the head
// takes the bite's damage by its melee multiplier, and bleeds.
#include <algorithm>

#include "behaviours/slot_damage.h"
#include "behaviours/worm_parts.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"

namespace kr {

bool worm_bite(WormContext& c, WormTurn& t, double damage, double radius, bool mark_melee) {
    GpuSlots& g = c.slots;
    const int limit = int(std::min<uint32_t>(g.live_slots, kEntitySlots));
    const double r2 = radius * radius;
    bool bitten = false;
    for (int slot = 0; slot < limit; ++slot) {
        if (slot == t.root) continue;
        const EntityState& v = g.ents[size_t(slot)];
        if (!is_creature(v) || (v.st.w & ent_flag::freed) || v.ex8.y == t.e.ex8.y) continue;
        const double dx = double(v.a.x) - t.new_x, dy = double(v.a.y) - t.new_y;
        if (dx * dx + dy * dy >= r2) continue;
        const int entity = slot == 0 ? g.world.player : g.slot_entities[size_t(slot)];
        if (entity == 0 || !g.world.has_tag(entity, "mortal")) continue;
        melee_hit_slot(g, slot, damage * double(damage_multiplier_of(v, "DAMAGE_MELEE")), mark_melee);
        bitten = true;
    }
    return bitten;
}

}  // namespace kr

// A worm's prey: losing it, looking for it in a box round the head, wandering
// when there is none, and giving a long hunt up when the head kept to a small
// area.
#include <algorithm>
#include <cmath>

#include "behaviours/ai_readers.h"
#include "behaviours/worm_parts.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"
#include "lua/random_unit.h"

namespace kr {

namespace {

constexpr int kWanderTries = 20;
constexpr int kPauseChecks = 4;  // prey checks without a hunt after a give-up

int check_every(const WormTurn& t) { return int(limb_param(t.ai, "new_hunt_target_check_every", 30)); }

double wander_radius(const WormTurn& t) { return limb_param(t.ai, "random_target_box_radius", 512); }

// The slot's entity: the player for slot 0.
int slot_entity(const WormContext& c, int slot) {
    return slot == 0 ? c.slots.world.player : c.slots.slot_entities[size_t(slot)];
}

// The nearest mortal creature within the box round the head, other than the worm; -1 for none.
int nearest_mortal(WormContext& c, const WormTurn& t, float box) {
    GpuSlots& g = c.slots;
    // live_slots may exceed the table, so the scan is held to kEntitySlots.
    const int limit = int(std::min<uint32_t>(g.live_slots, kEntitySlots));
    int best = -1;
    float best_d2 = 1e30f;
    for (int slot = 0; slot < limit; ++slot) {
        if (slot == t.root) continue;
        const EntityState& v = g.ents[size_t(slot)];
        if (!is_creature(v) || (v.st.w & ent_flag::freed)) continue;
        const float dx = v.a.x - t.head_x, dy = v.a.y - t.head_y;
        if (std::fabs(dx) > box || std::fabs(dy) > box) continue;
        const float d2 = dx * dx + dy * dy;
        // The cheap distance test comes before the tag lookup, so only a creature closer than the
        // best so far is looked up. Equal distances keep the lower slot.
        if (d2 >= best_d2) continue;
        const int entity = slot_entity(c, slot);
        if (entity == 0 || !g.world.has_tag(entity, "mortal")) continue;
        best = slot;
        best_d2 = d2;
    }
    return best;
}

}  // namespace

int worm_prey_slot(WormContext& c, int entity) {
    EntityRuntime& world = c.slots.world;
    // Life is tested before the slot is looked up. A living entity can still have no slot or a
    // freed one, and counts as gone too.
    if (entity == 0 || !world.is_alive(entity)) return -1;
    const int slot = gpu_slot_of_entity(world, world.player, entity);
    if (slot < 0 || (c.slots.ents[size_t(slot)].st.w & ent_flag::freed)) return -1;
    return slot;
}

void drop_lost_prey(WormContext& c, WormTurn& t) {
    if (t.s.target != 0 && worm_prey_slot(c, t.s.target) < 0) t.s.target = 0;
}

void pick_wander_point(WormContext& c, WormState& s, float x, float y, double r) {
    // The target goes even if all the tries below miss, so a caller can rely on the hunt being
    // over.
    s.target = 0;
    for (int i = 0; i < kWanderTries; ++i) {
        const double u = random_unit(c.rng);
        const double v = random_unit(c.rng);
        // Spreads the point evenly over a box of half-width r: with x = 100, r = 512 and u = 0.75,
        // tx is 356.
        const float tx = float(x + (2 * u - 1) * r), ty = float(y + (2 * v - 1) * r);
        // worm_cell_material also gives 0 outside the window, so a chosen point lies within it as
        // well as on matter.
        if (worm_cell_material(c, tx, ty) == 0) continue;
        s.wander_x = tx;
        s.wander_y = ty;
        return;
    }
}

void search_worm_prey(WormContext& c, WormTurn& t) {
    WormState& s = t.s;
    if (s.target != 0 || c.tick < s.next_hunt_check) return;
    // Set before the branches, so a paused worm also waits a full interval before it picks another
    // wander point.
    s.next_hunt_check = c.tick + check_every(t);
    if (c.tick < s.hunt_pause_until) {
        pick_wander_point(c, s, t.head_x, t.head_y, wander_radius(t));
        return;
    }
    const int prey = nearest_mortal(c, t, float(limb_param(t.ai, "hunt_box_radius", 512)));
    // The herd is compared only for the nearest creature. When that one shares the worm's herd the
    // worm wanders, even with another herd's creature farther off in the box.
    if (prey >= 0 && c.slots.ents[size_t(prey)].ex8.y != t.e.ex8.y)
        s.target = slot_entity(c, prey);
    else
        pick_wander_point(c, s, t.head_x, t.head_y, wander_radius(t));
    s.hunt_start = c.tick;
}

void give_up_worm_hunt(WormContext& c, WormTurn& t) {
    WormState& s = t.s;
    const int hx = int(std::floor(t.head_x)), hy = int(std::floor(t.head_y));
    if (s.target != 0 && c.tick - s.hunt_start > int(limb_param(t.ai, "give_up_time_frames", 300))) {
        // The longer side of the box is what counts: 30 by 45 gives 45, which is under the default
        // limit of 50, so the hunt is given up.
        const int extent = std::max(s.box_max_x - s.box_min_x, s.box_max_y - s.box_min_y);
        if (limb_param(t.ai, "give_up_area_radius", 50) > double(extent)) {
            pick_wander_point(c, s, t.head_x, t.head_y, wander_radius(t));
            s.hunt_start = c.tick;
            // With the default interval of 30 ticks the pause lasts 120. Until then
            // search_worm_prey only picks wander points.
            s.hunt_pause_until = c.tick + kPauseChecks * check_every(t);
        }
        s.box_min_x = s.box_max_x = hx;
        s.box_min_y = s.box_max_y = hy;
    }
    // The box takes in the head after the test above and on each tick, hunting or not.
    s.box_min_x = std::min(s.box_min_x, hx);
    s.box_max_x = std::max(s.box_max_x, hx);
    s.box_min_y = std::min(s.box_min_y, hy);
    s.box_max_y = std::max(s.box_max_y, hy);
}

}  // namespace kr

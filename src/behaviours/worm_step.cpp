/*
 * Picks the worms that can move this tick and hands each to its own kind of turn. run_worms checks
 * the cells, forgets the states of dead entities and gathers the attractors once for the whole
 * tick. Each worm that passes the tests then gets a WormState, kept by entity id between ticks,
 * and a fresh WormTurn that refers to that state and to the head's record, so what the turn writes
 * through them lasts. The component found on the entity decides between the worm's turn, which
 * takes the attractors, and the dragon's, which does not.
 */
#include "behaviours/worm_step.h"

#include "behaviours/ai_readers.h"
#include "behaviours/creature_state.h"
#include "behaviours/worm_parts.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"

namespace kr {

namespace {

bool head_in_window(const WormContext& c, const EntityState& e) {
    return e.a.x >= float(c.view_x) && e.a.x < float(c.view_x + kWormWindowWidth) && e.a.y >= float(c.view_y) &&
           e.a.y < float(c.view_y + kWormWindowHeight);
}

// A fresh state for the segment count: the segments hang straight down from the head, every point steered at
// is the head.
void start_worm_state(WormState& s, const EntityState& head, int count, const FieldMap* worm, const FieldMap* ai) {
    // Starting from a blank state also drops the prey, the timers and the speed of a worm whose
    // segment count changed.
    s = WormState{};
    s.initialized = true;
    const float spacing = float(limb_param(worm, "part_distance", 10));
    s.part_x.assign(size_t(count), head.a.x);
    s.part_y.resize(size_t(count));
    for (int i = 0; i < count; ++i) s.part_y[size_t(i)] = head.a.y + spacing * float(i);
    s.goal_x = s.wander_x = s.hunt_x = head.a.x;
    s.goal_y = s.wander_y = s.hunt_y = head.a.y;
    s.target_speed = float(limb_param(ai, "speed", 1));
}

}  // namespace

void run_worms(WormContext& c) {
    // The cells are indexed from their own origin while the head is bounded by the view's, so the
    // two must agree. After the view moves, worms stand still until matching cells arrive.
    if (!c.view.cells || c.view.cells_x != c.view_x || c.view.cells_y != c.view_y) return;
    GpuSlots& g = c.slots;
    EntityRuntime& world = g.world;
    // Runs before the early return below, so states of dead worms go even when no worm is left.
    std::erase_if(c.creatures.worm_states, [&world](const auto& kv) { return !world.is_alive(kv.first); });
    const std::map<int, WormSegments>& worms = g.table.worm_segments;
    if (worms.empty()) return;
    const WormAttractors attractors = collect_worm_attractors(c);
    for (const auto& [root, parts] : worms) {
        if (!is_ent_slot(root)) continue;
        const int entity = g.slot_entities[size_t(root)];
        if (entity == 0 || !world.is_alive(entity)) continue;
        EntityState& e = g.ents[size_t(root)];
        // The head must be inside the window because ground probes outside it find only empty
        // cells.
        if ((e.st.w & ent_flag::freed) || e.st.x != int32_t(EntityKind::flyer) || !head_in_window(c, e)) continue;
        const FieldMap* worm = first_component_fields(world, entity, "WormComponent");
        const FieldMap* dragon = worm ? nullptr : first_component_fields(world, entity, "BossDragonComponent");
        if (!worm && !dragon) continue;
        // A worm without a WormAIComponent passes null here and runs on the defaults; a dragon
        // reads both sets of parameters from its one component.
        const FieldMap* ai = worm ? first_component_fields(world, entity, "WormAIComponent") : dragon;
        WormState& s = c.creatures.worm_states[entity];
        // Also true for an entity seen for the first time, whose state the lookup above has just
        // created. The part arrays must match the count, since the turn indexes them up to it.
        if (!s.initialized || s.part_x.size() != size_t(parts.count))
            start_worm_state(s, e, parts.count, worm ? worm : dragon, ai);
        WormTurn t{.root = root,
                   .first = parts.first,
                   .count = parts.count,
                   .entity = entity,
                   .e = e,
                   .s = s,
                   .worm = worm ? worm : dragon,
                   .ai = ai,
                   .head_x = e.a.x,
                   .head_y = e.a.y};
        if (worm)
            run_worm_turn(c, t, attractors);
        else
            run_dragon_turn(c, t);
    }
}

}  // namespace kr

/*
 * Runs one tick of flight, stun and attack for each entity with a PhysicsAIComponent. The body
 * records are indexed once per tick, then each entity passes a chain of checks before a turn
 * object is built for it. The stages share that object: the weighing or the stun may end the turn,
 * the goal stage sets what the steering and the volley read, and the log line comes last. What
 * must outlive the tick sits in the creature's kept state or in its component's fields.
 */
#include "behaviours/physics_creature_step.h"

#include <cstdio>
#include <string>

#include "behaviours/ai_readers.h"
#include "behaviours/creature_ai_step.h"
#include "behaviours/creature_state.h"
#include "behaviours/physics_creature_parts.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"
#include "physics/phys_system.h"

namespace kr {

namespace {

constexpr int kLogEvery = 60;  // ticks between the flight and debug lines

// Runs before the creatures do, so the map holds no more entries than there are living entities
// with a state.
void drop_dead_states(PhysicsCreatureContext& c) {
    EntityRuntime& world = c.slots.world;
    std::erase_if(c.creatures.physics_creatures, [&world](const auto& kv) { return !world.is_alive(kv.first); });
}

// The left and top edges belong to the window, the right and bottom ones don't.
bool inside_window(const PhysicsCreatureContext& c, double x, double y) {
    return x >= c.view_x && x < c.view_x + kAiWindowWidth && y >= c.view_y && y < c.view_y + kAiWindowHeight;
}

void log_flight(const PhysicsCreatureContext& c, const PhysicsCreatureTurn& t) {
    std::printf("frame %d: physics creature %d (%s) at (%.0f, %.0f) goal (%.0f, %.0f) seen %d force (%.1f, %.1f) "
                "torque %.1f%c",
                c.tick, t.entity, c.slots.world.get_name(t.entity).c_str(), t.b.x, t.b.y, double(t.goal_x),
                double(t.goal_y), t.seen ? 1 : 0, t.force_x, t.force_y, t.torque, '\n');
}

void run_creature(PhysicsCreatureContext& c, const SlotBodies& bodies, int entity, bool player_available) {
    EntityRuntime& world = c.slots.world;
    if (!world.get_components(entity, "LimbBossComponent", "", true).empty()) return;
    const std::vector<int> components = world.get_components(entity, "PhysicsAIComponent", "", false);
    const EntityRecord* record = world.find_entity(entity);
    // An entity without a record gets -9, which the debug line below then shows.
    const int slot = record ? record->gpu_slot : -9;
    const int body = is_ent_slot(slot) ? bodies.first[size_t(slot)] : -1;
    // Printed before the checks that follow, so creatures that are skipped show up too.
    if (c.debug_log && c.tick % kLogEvery == 0)
        std::printf("pai %d pcs %d gpu %d body %d%c", entity, int(components.size()), slot, body, '\n');
    ComponentRecord* pai = components.empty() ? nullptr : world.find_component(components.front());
    if (!pai || !record || !world.is_alive(entity) || !is_ent_slot(slot) || body < 0) return;
    EntityState& e = c.slots.ents[size_t(slot)];
    // The GPU may have freed the slot while the entity world still counts the entity as alive.
    if (e.st.w & ent_flag::freed) return;
    const phys::BodyState b = c.physics.body_state(body);
    if (!b.valid || !inside_window(c, b.x, b.y)) return;
    // The state is created on the creature's first full turn. The turn holds references to it, to
    // the component's fields and to the slot's entity, so what the stages write there stays after
    // the turn.
    PhysicsCreatureTurn t{.entity = entity,
                          .slot = slot,
                          .body = body,
                          .e = e,
                          .s = c.creatures.physics_creatures[entity],
                          .pai = pai->fields,
                          .ai = first_component_fields(world, entity, "AnimalAIComponent"),
                          .b = b};
    // The order matters: a creature found dying isn't tested for a stun, so that test draws no
    // random number for it.
    if (weigh_physics_creature(c, t, bodies.mass[size_t(slot)]) || stunned_physics_creature(c, t)) return;
    choose_physics_creature_goal(c, t, player_available);
    steer_physics_creature(c, t);
    physics_creature_volley(c, t);
    if (c.script_log && c.tick % kLogEvery == 0) log_flight(c, t);
}

}  // namespace

void run_physics_creatures(PhysicsCreatureContext& c) {
    // The sight test reads last frame's cells, so the step waits until their origin matches the
    // current view.
    if (!c.view.cells || c.view.cells_x != c.view_x || c.view.cells_y != c.view_y) return;
    EntityRuntime& world = c.slots.world;
    drop_dead_states(c);
    const std::vector<int> entities = world.entities_with_component("PhysicsAIComponent");
    if (entities.empty()) return;
    const SlotBodies bodies = index_slot_bodies(c.bodies);
    // Slot 0 is the player's, and its freed flag is checked beside the world's own idea of who is
    // alive.
    const bool player_available =
        world.player != 0 && world.is_alive(world.player) && !(c.slots.ents[0].st.w & ent_flag::freed);
    for (int entity : entities) run_creature(c, bodies, entity, player_available);
}

}  // namespace kr

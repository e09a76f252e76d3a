/*
 * Walks the event records in order and passes each to the handler its code selects. Events queued
 * by the host are appended first, so they go through the same dispatch as those of the kernels.
 * Some events span two records, so each step reports how many it consumed and the walk advances by
 * that. Handlers share one EventWalk, and the twins they collect are linked into arcs only after
 * the last record.
 */
#include "spells/frame/gpu_events.h"

#include <algorithm>

#include "spells/frame/gpu_event_walk.h"

namespace kr {

namespace {

enum class EventKind {
    steer,
    impulse,
    twin,
    critical_hit,
    bounce,
    electricity,
    collision_spawn,
    twin_ended,
    attack,
    explosion_spawns,
    hit,
    blast
};

// The code's event, tested in this order.
EventKind kind_of_code(float c) {
    // The first two tests are ranges and the following ones exact values, so the order decides: a
    // code at or below body_velocity never reaches the later tests. What remains is split at
    // kXevExplosionBelow into hits and blasts.
    if (c <= xev_code::body_velocity) return EventKind::steer;
    if (c <= xev_code::body_impulse) return EventKind::impulse;
    if (c == xev_code::twin_needed) return EventKind::twin;
    if (c == xev_code::critical_hit) return EventKind::critical_hit;
    if (c == xev_code::bounce) return EventKind::bounce;
    if (c == xev_code::electricity) return EventKind::electricity;
    if (c == xev_code::collision_spawn) return EventKind::collision_spawn;
    if (c == xev_code::twin_ended) return EventKind::twin_ended;
    if (c == xev_code::script_shot) return EventKind::attack;
    if (c == xev_code::loaded_entities) return EventKind::explosion_spawns;
    if (c < kXevExplosionBelow) return EventKind::hit;
    return EventKind::blast;
}

void append_host_events(GpuEventState& state, ProjectileEvents& events) {
    // Records that no longer fit are dropped, not kept for the next frame: with 510 events of 512
    // and 5 queued, 2 are added and 3 are lost.
    for (const ProjectileEvent& e : state.host_queue)
        if (events.count < kProjectileEventsMax) events.events[events.count++] = e;
    state.host_queue.clear();
}

// Handles the record at i; the records it took.
uint32_t handle(EventWalk& w, const ProjectileEvents& events, uint32_t i, uint32_t n) {
    const ProjectileEvent& e = events.events[i];
    // Bounded by the walked count, so the last record has no partner even if the array holds stale
    // data behind it.
    const ProjectileEvent* second = i + 1 < n ? &events.events[i + 1] : nullptr;
    // A pair whose second record is missing is dropped whole.
    const auto pair = [&](void (*handler)(EventWalk&, const ProjectileEvent&, const ProjectileEvent&)) -> uint32_t {
        if (!second) return 1;
        handler(w, e, *second);
        return 2;
    };
    switch (kind_of_code(e.z)) {
    case EventKind::steer: on_body_steer(w, e); return 1;
    case EventKind::impulse: on_body_impulse(w, e); return 1;
    case EventKind::twin: return pair(on_twin_needed);
    case EventKind::critical_hit: on_critical_hit(w, e); return 1;
    case EventKind::bounce: on_bounce(w, e); return 1;
    case EventKind::electricity: on_electricity(w, e); return 1;
    case EventKind::collision_spawn: on_collision_spawn(w, e); return 1;
    case EventKind::twin_ended: return pair(on_twin_ended);
    case EventKind::attack: return pair(on_creature_attack);
    case EventKind::explosion_spawns: on_explosion_spawns(w, e); return 1;
    case EventKind::hit: on_hit(w, e); return 1;
    // A blast may stand alone, so its handler decides whether the next record belongs to it.
    case EventKind::blast: return on_blast(w, e, second) ? 2 : 1;
    }
    return 1;
}

}  // namespace

void run_gpu_events(GpuEventState& state, ProjectileEvents& events, const GpuEventServices& services) {
    append_host_events(state, events);
    // Cleared before the walk, or link_arcs would link twins of earlier frames again.
    state.twins_by_shooter.clear();
    EventWalk w{state, services};
    // Keeps a count above the capacity from reading past the array.
    const uint32_t n = std::min(events.count, kProjectileEventsMax);
    // handle returns 1 or 2, never 0, so the loop always ends.
    for (uint32_t i = 0; i < n;) i += handle(w, events, i, n);
    link_arcs(w);
    events.count = 0;
    // At tick 100 an explosion of tick 96 is kept and one of tick 95 is removed.
    std::erase_if(state.explosions,
                  [&](const ExplosionRecord& r) { return services.tick - r.tick > kExplosionKeepTicks; });
}

}  // namespace kr

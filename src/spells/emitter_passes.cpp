#include "spells/emitter_passes.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/field_readers.h"
#include "spells/projectile_twin.h"

namespace kr {

namespace {

constexpr double kReachX = 1024, kReachY = 576;  // from the window centre
constexpr double kIntensityStep = 0.333, kIntensityMax = 0.666;
constexpr int kLongFlight = 60;  // airborne ticks after which speed alone shows the particles

// Every entity a game effect affects, once, then each of its children once: a child runs at its holder's
// position unless it is burning. Returns every entity visited.
std::set<int> run_effect_holder_emitters(const EmitterPassWorld& w) {
    std::set<int> visited;
    for (const ActiveGameEffect& effect : w.world.collect_game_effects()) {
        if (!visited.insert(effect.entity).second) continue;
        for (int child : w.world.get_children(effect.entity)) {
            if (!visited.insert(child).second) continue;
            if (w.world.game_effects_of(child, "ON_FIRE").empty()) w.emit(effect.entity, child, false);
        }
    }
    return visited;
}

void switch_tagged(EntityRuntime& world, int entity, const std::string& tag, bool on) {
    for (int id : world.get_components(entity, "", tag, true)) world.set_component_enabled(id, on);
}

// The jetpack shows while the flight budget falls.
void switch_jetpack(MovementEmitterState& s, const EmitterPassWorld& w, int player) {
    const bool on = s.last_flight >= 0 && w.flight < s.last_flight;
    s.last_flight = w.flight;
    if (int(on) == s.jetpack_on) return;
    s.jetpack_on = int(on);
    switch_tagged(w.world, player, "jetpack", on);
}

// The fast-movement particles fade in with speed while airborne, a third at a time.
void switch_fast_movement(MovementEmitterState& s, const EmitterPassWorld& w, int player) {
    const EntityState& p = *w.player_record;
    const bool airborne = (p.st.w & ent_flag::grounded) == 0;
    s.airborne_ticks = airborne ? s.airborne_ticks + 1 : 0;
    double vmax = 0;
    for (int id : w.world.get_components(player, "CharacterPlatformingComponent", "", false))
        if (const ComponentRecord* c = w.world.find_component(id))
            vmax = field_number_or(c->fields, "velocity_max_x", 0);
    const double base = double(p.hp.z) * 60.0;  // hp.z holds the player's velocity_max_y / 60
    const double threshold = base / 2;
    double target = 0;
    if (base > 0) {
        const double vx = double(p.a.z) * 60.0 * vmax / (base + 0.0001) * 1.5;
        const double vy = double(p.a.w) * 60.0;
        const double speed = std::hypot(vx, vy);
        if (speed > threshold && airborne && (s.airborne_ticks > kLongFlight || std::fabs(vx) > threshold))
            target = std::clamp(kIntensityStep * (speed - 0.5) / threshold, 0.0, kIntensityMax);
    }
    if (std::fabs(target - s.intensity) <= kIntensityStep)
        s.intensity = target;
    else
        s.intensity += target > s.intensity ? kIntensityStep : -kIntensityStep;
    const bool on = s.intensity > 0;
    if (int(on) == s.fast_on) return;
    s.fast_on = int(on);
    switch_tagged(w.world, player, "fast_movement_particles", on);
}

bool has_image_emitter(EntityRuntime& world, int entity) {
    for (int id : world.get_components(entity, "ParticleEmitterComponent", "", true)) {
        const ComponentRecord* c = world.find_component(id);
        if (!c) continue;
        const auto file = c->fields.find("image_animation_file");
        if (file != c->fields.end() && !file->second.empty()) return true;
    }
    return false;
}

// A child emitter runs at its living parent's position; a projectile twin runs only its image emitters (the
// others follow the GPU projectile), and only when it has one.
void run_other_emitters(const EmitterPassWorld& w, const std::set<int>& visited) {
    EntityRuntime& world = w.world;
    for (int id : world.entities_with_component("ParticleEmitterComponent")) {
        const EntityRecord* e = world.find_entity(id);
        if (!e || !e->alive || id == world.player || visited.count(id)) continue;
        if (std::fabs(e->x - w.centre_x) > kReachX || std::fabs(e->y - w.centre_y) > kReachY) continue;
        if (e->parent != 0) {
            if (world.is_alive(e->parent)) w.emit(e->parent, id, false);
            continue;
        }
        const bool twin = w.twins.find_twin_of_entity(id) != nullptr;
        if (!twin || has_image_emitter(world, id)) w.emit(id, id, twin);
    }
}

}  // namespace

void run_emitter_passes(MovementEmitterState& state, const EmitterPassWorld& w) {
    if (!w.emit) return;
    const std::set<int> visited = run_effect_holder_emitters(w);
    if (const int player = w.world.player; player != 0 && w.world.find_entity(player)) {
        switch_jetpack(state, w, player);
        if (w.player_record) switch_fast_movement(state, w, player);
        w.emit(player, player, false);
    }
    run_other_emitters(w, visited);
}

}  // namespace kr

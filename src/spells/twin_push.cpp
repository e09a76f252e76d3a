// CPU to GPU: a script's change of a twin's field written into its projectile
// slot, or noted for the retype pass when no lane holds it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "entities/entity_runtime.h"
#include "lua/random_unit.h"
#include "spells/projectile_kind.h"
#include "spells/twin_mirror.h"

namespace kr {

namespace {

constexpr float kPushedUnlimitedLifetime = 1e9f;

// The field as a number; the default when it is missing or empty.
double field_or(const ComponentRecord& c, const char* field, double fallback) {
    const auto it = c.fields.find(field);
    if (it == c.fields.end() || it->second.empty()) return fallback;
    return std::strtod(it->second.c_str(), nullptr);
}

// What a lane may carry: no infinities or NaNs.
float lane_value(double v) { return std::isfinite(float(v)) ? float(v) : 0.0f; }

void write_float(const TwinServices& s, int slot, uint32_t lane, double v) {
    const float value = lane_value(v);
    s.write_lane(slot, lane, &value);
}

constexpr int kTrailParticleBudget = 768;  // a frame's trail particles of one emitter, shared by every twin
constexpr int kTrailCapMax = 12;
constexpr double kTrailJumpMax = 512;  // a longer jump is a teleport: no trail

// Trail particles of one emitter for one jump: the budget shared by the twins, clamped to 1..12.
int trail_cap(size_t twins) {
    return int(std::clamp<size_t>(size_t(kTrailParticleBudget) / std::max<size_t>(1, twins), 1, kTrailCapMax));
}

// A jump of the twin's entity leaves cosmetic particles of the kind's trail emitters along the way, from the
// position the twin had this frame (or its projectile's, as last read back) to the new one.
void jump_trail(const TwinServices& s, ProjectileTwin& twin, const ProjectileKind& kind, const FProj& read,
                const EntityRecord& e) {
    const int frame = s.world->frame_number();
    const double px = twin.trail_frame == frame ? twin.trail_x : double(read.a.x);
    const double py = twin.trail_frame == frame ? twin.trail_y : double(read.a.y);
    twin.trail_frame = frame;
    twin.trail_x = e.x;
    twin.trail_y = e.y;
    const double distance = std::hypot(e.x - px, e.y - py);
    if (!(distance > 1 && distance < kTrailJumpMax) || !s.push_particle || !s.rng) return;
    const int cap = trail_cap(s.twins->records.size());
    for (const EmitterSpec& emitter : kind.emitters) {
        if (!emitter.is_trail || !(emitter.trail_gap > 0) || emitter.real_particles) continue;
        const int count = std::min(int(distance / double(emitter.trail_gap)), cap);
        for (int v = 0; v < count; ++v) {
            const double f = random_unit(*s.rng), rx = random_unit(*s.rng), ry = random_unit(*s.rng);
            const double rl = random_unit(*s.rng);
            ParticleLaunch p;
            p.x = px + (e.x - px) * (f + v) / count;
            p.y = py + (e.y - py) * (f + v) / count;
            p.vx = emitter.x_vel_min + (emitter.x_vel_max - emitter.x_vel_min) * rx;
            p.vy = emitter.y_vel_min + (emitter.y_vel_max - emitter.y_vel_min) * ry;
            p.lifetime = float(emitter.lifetime_min + (emitter.lifetime_max - emitter.lifetime_min) * rl);
            p.gravity = emitter.gravity_y;
            p.colour = emitter.colour;
            p.kind = particle_kind::cosmetic;
            p.collides = emitter.collide_with_grid;
            p.forced = emitter.cosmetic_force_create;
            p.alpha = uint32_t(std::clamp(emitter.alpha, 0, 255));
            p.glows = emitter.glows;
            p.fades = emitter.fade_based_on_lifetime;
            s.push_particle(p);
        }
    }
}

// The twin's jump trail, its entity position into lanes 0 and 1, and its mirrored scale into the rotation
// lane of a kind without a physics body.
void push_transform(const TwinServices& s, ProjectileTwin& twin, const EntityRecord& e) {
    if (twin.slot < 0 || uint32_t(twin.slot) >= kProjectileSlots) return;
    const FProj* r = s.slot(twin.slot);
    const ProjectileKind* kind = r && s.kind_of_type ? s.kind_of_type(r->d.x) : nullptr;
    if (kind) jump_trail(s, twin, *kind, *r, e);
    if (!s.write_fx_state) return;
    const float pos[2] = {float(e.x), float(e.y)};
    s.write_fx_state(fproj_state_offset(uint32_t(twin.slot), fproj_lane::pos_x), pos, sizeof pos);
    if (kind && !kind->has_physics_body && std::fabs(e.scale_x - 1.0) > 0.0001)
        write_float(s, twin.slot, fproj_lane::rotation, -std::max(std::fabs(e.scale_x), 0.01));
}

}  // namespace

void push_twin_field(const TwinServices& s, int slot, int lane, int component) {
    if (!s.world) return;
    const auto it = s.world->components.find(component);
    if (it == s.world->components.end()) return;
    const ComponentRecord& c = it->second;
    const FProj* read = s.slot(slot);
    const FProj r = read ? *read : FProj{};
    switch (lane) {
    case int(fproj_lane::vel_x): {
        const float v[2] = {lane_value(field_or(c, "mVelocity.x", double(r.a.z) * 60) / 60),
                            lane_value(field_or(c, "mVelocity.y", double(r.a.w) * 60) / 60)};
        if (s.write_fx_state && slot >= 0 && uint32_t(slot) < kProjectileSlots)
            s.write_fx_state(fproj_state_offset(uint32_t(slot), fproj_lane::vel_x), v, sizeof v);
        return;
    }
    case int(fproj_lane::damage): write_float(s, slot, fproj_lane::damage, field_or(c, "damage", r.b.x)); return;
    case int(fproj_lane::lifetime): {
        const double left = field_or(c, "lifetime", double(r.b.y) - double(r.c.z));
        write_float(s, slot, fproj_lane::lifetime, left < 0 ? kPushedUnlimitedLifetime : left + double(r.c.z));
        return;
    }
    case int(fproj_lane::gravity):
        write_float(s, slot, fproj_lane::gravity, field_or(c, "gravity_y", double(r.b.z) * 3600) / 3600);
        return;
    case int(fproj_lane::air_friction):
        write_float(s, slot, fproj_lane::air_friction, field_or(c, "air_friction", double(r.b.w) * 60) / 60);
        return;
    case int(fproj_lane::explosion_radius): {
        const double radius = field_or(c, "config_explosion.explosion_radius", r.c.x);
        write_float(s, slot, fproj_lane::explosion_radius, radius < 0 ? 0 : radius);
        return;
    }
    case int(fproj_lane::explosion_damage):
        write_float(s, slot, fproj_lane::explosion_damage, field_or(c, "config_explosion.damage", r.c.y));
        return;
    case int(fproj_lane::bounces):
        write_float(s, slot, fproj_lane::bounces, std::trunc(field_or(c, "bounces_left", r.c.w)));
        return;
    case int(fproj_lane::shooter):
        write_float(s, slot, fproj_lane::shooter,
                    shooter_code_of_entity(s, int(lane_value(field_or(c, "mWhoShot", 0)))));
        return;
    case int(fproj_lane::herd):
        write_float(s, slot, fproj_lane::herd, std::trunc(field_or(c, "mShooterHerdId", r.e.w)));
        return;
    default: return;
    }
}

bool mirror_twin_field_change(const TwinServices& s, int entity, const std::string& component,
                              const std::string& field) {
    if (!s.world || !s.twins) return false;
    ProjectileTwin* twin = s.twins->find_twin_of_entity(entity);
    if (!twin) return false;
    if (component == "Transform") {
        if (const EntityRecord* e = s.world->find_entity(entity)) push_transform(s, *twin, *e);
        return true;
    }
    if (component == "DamageModelComponent" && field == "kill_now") {
        // The projectile dies with its twin: the kill bit while the slot still holds the twin's serial.
        if (s.holds_serial(twin->slot, twin->serial)) s.set_flags(twin->slot, fproj_flag::killed);
        return true;
    }
    const int lane = fproj_lane_of_field(component, field);
    if (lane == kTwinLaneIgnored) return true;
    twin->mirror_valid = false;
    if (lane == kTwinLaneNone) {
        twin->retype_pending = true;
        return true;
    }
    const std::vector<int> components = s.world->get_components(entity, component, "", true);
    if (!components.empty()) push_twin_field(s, twin->slot, lane, components.front());
    return true;
}

}  // namespace kr

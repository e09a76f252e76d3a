// CPU to GPU: a script's change of a twin's field written into its projectile
// slot, or noted for the retype pass when no lane holds it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "entities/entity_runtime.h"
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

// The twin's entity position into lanes 0 and 1, and its mirrored scale into the
// rotation lane of a kind without a physics body.
void push_transform(const TwinServices& s, const ProjectileTwin& twin, const EntityRecord& e) {
    if (!s.write_fx_state) return;
    const float pos[2] = {float(e.x), float(e.y)};
    if (twin.slot < 0 || uint32_t(twin.slot) >= kProjectileSlots) return;
    s.write_fx_state(fproj_state_offset(uint32_t(twin.slot), fproj_lane::pos_x), pos, sizeof pos);
    const FProj* r = s.slot(twin.slot);
    const ProjectileKind* kind = r && s.kind_of_type ? s.kind_of_type(r->d.x) : nullptr;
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

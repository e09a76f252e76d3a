// GPU to CPU: the read-back slot of a twin copied into its components, with
// the mirror cache that keeps an unchanged twin to a few comparisons.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "entities/entity_runtime.h"
#include "spells/twin_mirror.h"

namespace kr {

namespace {

constexpr double kTicksPerSecond = 60;
constexpr double kTicksPerSecondSquared = 3600;

// The whole part of a lane; 0 for a value that is no finite int.
int whole(float v) {
    // float(INT_MAX) rounds up to 2147483648, the first value an int cannot hold, so >= is needed:
    // converting it would be undefined. Accepted values are cut towards zero, so -3.7 gives -3.
    if (!std::isfinite(v) || std::fabs(v) >= float(std::numeric_limits<int>::max())) return 0;
    return int(v);
}

// The text stays while it reads back as the value; else "%f" of the value.
void set_float_text(ComponentRecord& c, const std::string& field, double value) {
    // Comparing as floats lets a text such as "1.5" stand instead of turning into "1.500000".
    const auto it = c.fields.find(field);
    if (it != c.fields.end() && double(std::strtof(it->second.c_str(), nullptr)) == double(float(value))) return;
    // The longest text comes from the largest float times 3600: 43 digits, a sign, the point and
    // six decimals still fit.
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    c.fields[field] = text;
}

ComponentRecord* component_of(EntityRuntime& world, int id) {
    const auto it = world.components.find(id);
    return it == world.components.end() ? nullptr : &it->second;
}

// The lanes a valid mirror compares: a NaN on either side counts as changed.
bool lane_changed(float now, float before) { return !(now == before); }

}  // namespace

// Null means there is no read-back to look at or the index is out of range. A missing read_ready
// counts as ready, and the sign test must come before the cast to unsigned.
const FProj* TwinServices::slot(int s) const {
    if (!read || (read_ready && !*read_ready) || s < 0 || uint32_t(s) >= kProjectileSlots) return nullptr;
    return read + s;
}

bool TwinServices::holds_serial(int s, uint32_t serial) const {
    const FProj* p = slot(s);
    return p && uint32_t(p->d.w) == serial;
}

void TwinServices::write_lane(int s, uint32_t lane, const void* value) const {
    if (!write_fx_state || s < 0 || uint32_t(s) >= kProjectileSlots) return;
    write_fx_state(fproj_state_offset(uint32_t(s), lane), value, 4);
}

// The bits are joined to the flags as last read back, so this can set bits but not clear them.
// Without a readable slot nothing is written.
void TwinServices::set_flags(int s, int32_t bits) const {
    const FProj* p = slot(s);
    if (!p) return;
    const int32_t flags = p->d.z | bits;
    write_lane(s, fproj_lane::flags, &flags);
}

// Code 1 is the player and code k + 1 the entity in GPU slot k: with a slot count of 3, codes 2
// and 3 name slots 1 and 2. Other codes, negative ones included, give 0.
int shooter_entity_of_code(const TwinServices& s, int code) {
    if (code == 1) return s.world ? s.world->player : 0;
    const uint32_t n = s.slot_count ? *s.slot_count : 0;
    if (code >= 2 && uint32_t(code) <= n && s.slot_entities && size_t(code - 1) < s.slot_entities->size())
        return (*s.slot_entities)[size_t(code - 1)];
    return 0;
}

// The reverse of shooter_entity_of_code, taken from the entity's own gpu_slot instead of a search:
// slot 4 gives code 5. The player is tested first and gets 1 whatever its slot.
int shooter_code_of_entity(const TwinServices& s, int entity) {
    if (!s.world || entity == 0) return 0;
    if (entity == s.world->player) return 1;
    const EntityRecord* e = s.world->find_entity(entity);
    const uint32_t n = s.slot_count ? *s.slot_count : 0;
    if (e && e->gpu_slot >= 1 && uint32_t(e->gpu_slot) < n) return e->gpu_slot + 1;
    return 0;
}

// Copies one slot into the entity's components. With a valid mirror, lanes equal to the last
// synced ones are skipped and the component ids come from the twin; without one, or without a
// twin, the ids are fetched and the lanes are written regardless. Lifetime and rotation are worked
// out on each call.
void sync_twin_from_gpu(const TwinServices& s, int entity, const FProj& f, ProjectileTwin* twin) {
    if (!s.world) return;
    EntityRuntime& world = *s.world;
    EntityRecord* e = world.find_entity(entity);
    // A different stamp means the entity's components have changed since the last sync, so the
    // cached ids and settings can no longer be relied on.
    if (twin && e && e->component_stamp != twin->mirror_stamp) twin->mirror_valid = false;
    const bool valid = twin && twin->mirror_valid;

    std::vector<int> fetched;
    if (!valid) {
        fetched = world.get_components(entity, "ProjectileComponent", "", true);
        if (twin) twin->projectile_components = fetched;
    }
    const std::vector<int>& projectiles = valid ? twin->projectile_components : fetched;
    // Resolved on each call, because the entity behind an unchanged code can change; the mWhoShot
    // test below therefore also compares the entity with last_shooter.
    const int shooter = shooter_entity_of_code(s, whole(f.e.z));
    const FProj* last = valid ? &twin->last_gpu : nullptr;
    const auto changed = [&](float FProjFloats::*lane, const FProjFloats FProj::*part) {
        return !last || lane_changed(f.*part.*lane, last->*part.*lane);
    };

    for (int id : projectiles) {
        ComponentRecord* c = component_of(world, id);
        if (!c) continue;
        if (changed(&FProjFloats::x, &FProj::b)) set_float_text(*c, "damage", f.b.x);
        // The remaining lifetime is the total less the elapsed part, each cut to a whole number:
        // 100 and 30.5 give 70. It stops at 0, as -1 stands for unlimited. It goes into a number
        // with a stale flag, not into the text fields.
        c->cached_lifetime = f.b.y >= kProjectileUnlimitedLifetime ? -1 : std::max(0, whole(f.b.y) - whole(f.c.z));
        c->lifetime_stale = true;
        // Filled in just when the mirror is rebuilt and the field is missing or empty, so a
        // starting lifetime that is already there survives.
        if (!valid) {
            const auto it = c->fields.find("mStartingLifetime");
            if (it == c->fields.end() || it->second.empty())
                c->fields["mStartingLifetime"] =
                    std::to_string(f.b.y >= kProjectileUnlimitedLifetime ? -1 : whole(f.b.y));
        }
        if (changed(&FProjFloats::x, &FProj::c)) set_float_text(*c, "config_explosion.explosion_radius", f.c.x);
        if (changed(&FProjFloats::y, &FProj::c)) set_float_text(*c, "config_explosion.damage", f.c.y);
        if (changed(&FProjFloats::w, &FProj::c)) c->fields["bounces_left"] = std::to_string(whole(f.c.w));
        if (changed(&FProjFloats::z, &FProj::e) || !twin || shooter != twin->last_shooter)
            c->fields["mWhoShot"] = std::to_string(shooter);
        if (changed(&FProjFloats::w, &FProj::e)) c->fields["mShooterHerdId"] = std::to_string(whole(f.e.w));
    }

    const bool motion_changed = changed(&FProjFloats::z, &FProj::a) || changed(&FProjFloats::w, &FProj::a) ||
                                changed(&FProjFloats::z, &FProj::b) || changed(&FProjFloats::w, &FProj::b);
    // A change in one of these lanes visits all four fields; set_float_text leaves the unchanged
    // ones alone. The component ids are fetched here, so a projectile in steady flight skips that
    // search.
    if (motion_changed)
        for (int id : world.get_components(entity, "VelocityComponent", "", true)) {
            ComponentRecord* c = component_of(world, id);
            if (!c) continue;
            // Lanes count per tick and components per second: a velocity of 2 becomes 120. Gravity
            // is per tick squared, so 0.1 becomes 360.
            set_float_text(*c, "mVelocity.x", double(f.a.z) * kTicksPerSecond);
            set_float_text(*c, "mVelocity.y", double(f.a.w) * kTicksPerSecond);
            set_float_text(*c, "gravity_y", double(f.b.z) * kTicksPerSecondSquared);
            set_float_text(*c, "air_friction", double(f.b.w) * kTicksPerSecond);
        }

    if (e) {
        bool sets_rotation = true;
        double angular = 0;
        if (valid) {
            sets_rotation = twin->velocity_sets_rotation;
            angular = twin->angular_velocity;
        } else {
            // With several ProjectileComponents the last one decides both settings. A missing
            // velocity_sets_rotation counts as on, a missing angular_velocity as 0.
            for (int id : projectiles) {
                const ComponentRecord* c = component_of(world, id);
                if (!c) continue;
                const auto vr = c->fields.find("velocity_sets_rotation");
                sets_rotation = vr == c->fields.end() || vr->second != "0";
                const auto av = c->fields.find("angular_velocity");
                angular = av == c->fields.end() ? 0 : std::strtod(av->second.c_str(), nullptr);
            }
        }
        // A projectile at rest keeps its rotation, since atan2 of two zeros would turn it to 0.
        // Without velocity-led rotation each call adds one tick of spin, 3 per second giving 0.05,
        // so the sync has to run once per tick.
        if (sets_rotation && (f.a.z != 0 || f.a.w != 0))
            e->rotation = std::atan2(double(f.a.w), double(f.a.z));
        else if (!sets_rotation)
            e->rotation += angular / kTicksPerSecond;
        if (twin) {
            twin->velocity_sets_rotation = sets_rotation;
            twin->angular_velocity = angular;
            // Taken after the writes above, so a later difference points to a change made since
            // this sync.
            twin->mirror_stamp = e->component_stamp;
        }
    }
    if (twin) {
        twin->last_gpu = f;
        twin->last_shooter = shooter;
        twin->mirror_valid = true;
    }
}

}  // namespace kr

// Which FProj lane mirrors a component field of a twin.
#include <array>
#include <cctype>
#include <string_view>

#include "spells/twin_mirror.h"

namespace kr {

namespace {

// Component types whose fields are part of the kind though no lane mirrors them.
constexpr std::array<std::string_view, 11> kKindComponents = {"SpriteComponent",
                                                              "ParticleEmitterComponent",
                                                              "LightComponent",
                                                              "HomingComponent",
                                                              "HitEffectComponent",
                                                              "PhysicsBodyComponent",
                                                              "PhysicsImageShapeComponent",
                                                              "LifetimeComponent",
                                                              "DieIfSpeedBelowComponent",
                                                              "SetStartVelocityComponent",
                                                              "SpriteParticleEmitterComponent"};

// "m" and a capital: the components' own state, except the four the lanes carry.
bool is_member_state(std::string_view field) {
    // The length test guards field[1], and the cast is needed because isupper is undefined for
    // negative char values. "mDone" counts as state, "mass" does not.
    if (field.size() < 2 || field[0] != 'm' || !std::isupper(static_cast<unsigned char>(field[1]))) return false;
    // Without this exception the caller would ignore these four before reaching the lane
    // comparisons.
    return field != "mWhoShot" && field != "mShooterHerdId" && field != "mVelocity.x" && field != "mVelocity.y";
}

}  // namespace

// Sorts a field into one of three outcomes that mirror_twin_field_change acts on: a lane is pushed
// to the GPU slot, kTwinLaneNone marks the twin for a retype, and kTwinLaneIgnored leaves it
// untouched.
int fproj_lane_of_field(std::string_view component, std::string_view field) {
    // Comes first so it holds for every component type: a change of such a field must not cause a
    // retype, even on a ProjectileComponent.
    if (field.starts_with("_kr_") || is_member_state(field)) return kTwinLaneIgnored;
    if (component == "ProjectileComponent") {
        if (field == "damage") return int(fproj_lane::damage);
        if (field == "lifetime") return int(fproj_lane::lifetime);
        if (field == "config_explosion.explosion_radius") return int(fproj_lane::explosion_radius);
        if (field == "config_explosion.damage") return int(fproj_lane::explosion_damage);
        if (field == "bounces_left") return int(fproj_lane::bounces);
        if (field == "mWhoShot") return int(fproj_lane::shooter);
        if (field == "mShooterHerdId") return int(fproj_lane::herd);
        return kTwinLaneNone;
    }
    if (component == "VelocityComponent") {
        // Both axes map to vel_x because push_twin_field writes the pair of floats starting at
        // that lane.
        if (field == "mVelocity.x" || field == "mVelocity.y") return int(fproj_lane::vel_x);
        if (field == "gravity_y") return int(fproj_lane::gravity);
        if (field == "air_friction") return int(fproj_lane::air_friction);
        return kTwinLaneNone;
    }
    // Any remaining field of a listed type belongs to the kind, so "detect_distance" of a
    // HomingComponent leads to a retype.
    for (std::string_view type : kKindComponents)
        if (component == type) return kTwinLaneNone;
    // Types the kind does not depend on end here, and their changes cost the twin nothing.
    return kTwinLaneIgnored;
}

}  // namespace kr

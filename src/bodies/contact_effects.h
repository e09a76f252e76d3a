#pragma once
// What the physics step reported, turned into game effects: fragile bodies
// hurt their owners when they strike hard, some bodies queue an explosion,
// brittle bodies start cracks, others splash their collision material,
// collisions make sounds, broken nails throw debris; then the crack growth,
// the prop test switch and the body log. A part of a jointed entity counts
// as its main body.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "bodies/crack.h"
#include "spells/particle_request.h"

namespace kr {

class MaterialTable;
struct BodyImpactSound;
struct BodyOwners;
struct HostPhysicsSwitches;
struct PhysicsState;

struct ImpactSound {
    std::string event;
    float volume = 0;
    float speed = 0;
    bool soft = false;
};

struct ContactEffectServices {
    // Blood and leaks of a hit: (owner slot, damage, x, y, dir x, dir y, bleed, count scale, speed scale).
    std::function<void(int, float, float, float, float, float, int, float, float)> bleed_on_damage = {};
    std::function<void(const ImpactSound& sound, float volume, float speed, double x, double y)> play_impact_sound = {};
    bool audio_ready = false;
    std::function<void(const ParticleRequest&)> push_particle = {};  // empty: no debris
    CrackServices cracks;
};

struct ContactEffectInputs {
    int frame = 0;
    const uint32_t* cells = nullptr;  // the read-back window, for the wall sounds; null: none
    int32_t cells_x = 0, cells_y = 0;
    int32_t view_x = 0, view_y = 0;  // for the body log
    const MaterialTable* materials = nullptr;
    bool collision_debug = false;  // KR_COLLDBG
};

// The sound of a body's impact at a velocity (px/frame): its event, size multiplier x weight, |v| x 60, soft.
ImpactSound impact_sound_for(const BodyImpactSound& settings, double vx, double vy);

// At most this many particles a contact splashes.
inline constexpr int kSplashParticlesMax = 125;

// The tick's contact events and breaks, then the cracks, KR_BREAKPROPS and KR_BODYLOG; the events are emptied.
void run_contact_effects(PhysicsState& physics, const HostPhysicsSwitches& sw, const ContactEffectInputs& in,
                         const BodyOwners& owners, const EffectRandom& random, const ContactEffectServices& s);

}  // namespace kr

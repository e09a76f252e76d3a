// Blasts and pushes: a projectile's explosion (music, sound, the explosion
// list, the physics explosion and the blast into the bodies' pixels), plain
// radial pushes, and the steering and impulses the kernels put on the rigid
// bodies of a GPU slot.
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

#include "audio/audio_client.h"
#include "entities/entity_runtime.h"
#include "gpu/ctrl_record.h"
#include "spells/frame/gpu_event_walk.h"
#include "spells/projectile_kind.h"

namespace kr {

namespace {

constexpr float kMusicBlastRadiusFrom = 32;  // larger blasts near the player reach the music
constexpr float kMusicBlastReachX = 245.5f, kMusicBlastReachY = 153;
constexpr float kAudibleRadiusFrom = 2.05f;
constexpr float kSmallExplosionRadius = 7;
constexpr float kBodyVelocityScale = 6;  // the kernels' velocity units per physics unit

// An IEEE half-precision value.
float half_to_float(uint16_t h) {
    const uint32_t sign = uint32_t(h & 0x8000u) << 16;
    const uint32_t exponent = (h >> 10) & 0x1fu;
    const uint32_t mantissa = h & 0x3ffu;
    // Exponent 0 covers zero and the subnormals, which have no implicit leading 1: the value is
    // the mantissa times 2^-24. The sign is applied afterwards, so negative zero survives.
    if (exponent == 0) {
        const float v = std::ldexp(float(mantissa), -24);
        return sign ? -v : v;
    }
    // Exponent 31 is infinity or NaN and has to become the all-ones exponent of a float; the
    // rebias below would make it an ordinary number.
    if (exponent == 31) return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
    // The bias goes from 15 to 127, hence + 112, and the mantissa grows from 10 to 23 bits, hence
    // << 13. 0x3c00 has exponent 15, which becomes 127, so the result is 1.0.
    return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

// The two half floats of a data lane, low 16 bits first.
void halves(float lane, float& low, float& high) {
    // The lane is a float only as a container, so its bits are taken unchanged. Bits 0xc0003c00
    // give low = 1.0 and high = -2.0.
    const uint32_t bits = std::bit_cast<uint32_t>(lane);
    low = half_to_float(uint16_t(bits & 0xffffu));
    high = half_to_float(uint16_t(bits >> 16));
}

// The blast values of the bodies' pixels: durability, ray energy, stain radius (-1 no stains).
struct BodyBlast {
    // These defaults serve a blast that is no explosion and an explosion whose type has no known
    // kind.
    float durability = 10, energy = 20000, stains = 0;
};

void tell_music(const EventWalk& w, float x, float y, float r) {
    const EventMusicServices& music = w.s.music;
    if (!music.largest_blast_radius || !music.take_large_blast || !w.s.ctrl) return;
    // A blast has to beat the largest radius already reported, so an equal or smaller one leaves
    // the music as it is.
    if (r <= kMusicBlastRadiusFrom || r <= music.largest_blast_radius()) return;
    // The reach is a box around the player position in the control block, not a circle.
    if (std::fabs(x - w.s.ctrl[kCtrlPlayerX]) > kMusicBlastReachX ||
        std::fabs(y - w.s.ctrl[kCtrlPlayerY]) > kMusicBlastReachY)
        return;
    music.take_large_blast(r, w.s.world ? w.s.world->frame_number() : 0);
}

void play_blast(const EventWalk& w, float x, float y, float r, const ProjectileKind* kind) {
    AudioClient* audio = w.s.audio;
    if (!audio || !audio->is_ready() || r < kAudibleRadiusFrom || (kind && !kind->audio_enabled)) return;
    std::string name = kind ? kind->audio_event_name : "";
    // Without a name from the kind the radius picks the sound: 7 still plays "explosion_small",
    // 7.5 plays "explosion".
    if (name.empty()) name = r <= kSmallExplosionRadius ? "explosion_small" : "explosion";
    const int32_t id = audio->start_event(name, x, y, 1);
    audio->set_event_parameter(id, "size", r);
    if (kind && kind->audio_liquid_amount_normalized > 0)
        audio->set_event_parameter(id, "liquid_amount", kind->audio_liquid_amount_normalized);
    // The id is given up last, once the parameters have been set on it.
    audio->release_event(id);
}

}  // namespace

// Handles the event in two steps: first an explosion or a plain push, then, for some values of d,
// the blast into body pixels. Returns true when it was an explosion, which is also the case in
// which the second event was read.
bool on_blast(EventWalk& w, const ProjectileEvent& first, const ProjectileEvent* second) {
    const float x = first.x, y = first.y, r = first.z, d = first.w;
    const EventBodyServices& bodies = w.s.bodies;
    BodyBlast blast;
    const ProjectileKind* kind = nullptr;
    // An explosion needs its second event for the type and for two values of the physics
    // explosion. Without it, a d in the explosion range goes down the push branch.
    const bool explosion = d < kXevExplosionBelow && second;
    if (explosion) {
        // The type travels as type + 1, so 1 is taken off. The kind may come back null, and the
        // code below then keeps the defaults and records no hole.
        kind = w.kind_of_type(event_int(second->z) - 1);
        tell_music(w, x, y, r);
        play_blast(w, x, y, r, kind);
        if (kind) {
            blast.durability = kind->max_durability_to_destroy;
            blast.energy = kind->ray_energy;
            blast.stains = kind->stains_enabled ? kind->stains_radius : -1;
        }
        w.state.explosions.push_back({x, y, r, kind && kind->hole_enabled, w.s.tick});
        if (bodies.add_explosion) bodies.add_explosion(x, y, r, second->x, second->y);
    } else if (bodies.radial_impulse) {
        bodies.radial_impulse(x, y, r, d);
    }
    // Both ends of d's range reach the body pixels: each explosion through the first test, and
    // strong pushes through the second after they have already given their impulse. Values in
    // between push without touching pixels.
    if (d < kXevExplosionBelow || d >= kXevBodyPixelsFrom) {
        if (w.s.logs.collisions)
            std::printf("frame %d: blast event %.1f at (%.0f, %.0f) r %.1f type %s%c", w.s.tick, d, x, y, r,
                        kind ? kind->file.c_str() : "-", '\n');
        if (bodies.body_blast) bodies.body_blast(x, y, r, blast.durability, blast.energy, blast.stains);
    }
    return explosion;
}

void on_body_steer(EventWalk& w, const ProjectileEvent& e) {
    const EventBodyServices& b = w.s.bodies;
    if (!b.live_bodies_of_slot || !b.body_state || !b.set_velocity) return;
    // The event code and the slot share z as code minus slot, so slot 3 arrives as body_velocity -
    // 3 and the subtraction gives 3 back.
    const int slot = int(std::lround(-e.z + xev_code::body_velocity));
    float tx = 0, ty = 0;
    halves(e.w, tx, ty);
    const float weight = e.x;
    for (int body : b.live_bodies_of_slot(slot)) {
        const std::optional<BodyMotion> motion = b.body_state(body);
        if (!motion) continue;
        const float vx = motion->vx * kBodyVelocityScale, vy = motion->vy * kBodyVelocityScale;
        // Moves the velocity part of the way to the target, in kernel units. A body at 1 has vx =
        // 6; with target 12 and weight 3 it gets 6 + 6 * 3 / 6 = 9, written back as 1.5. A weight
        // of 6 reaches the target in full. The spin is passed through unchanged.
        const float nx = vx + (tx - vx) * weight / kBodyVelocityScale;
        const float ny = vy + (ty - vy) * weight / kBodyVelocityScale;
        b.set_velocity(body, nx / kBodyVelocityScale, ny / kBodyVelocityScale, motion->angular);
    }
}

void on_body_impulse(EventWalk& w, const ProjectileEvent& e) {
    const EventBodyServices& b = w.s.bodies;
    const int slot = int(std::lround(-e.z + xev_code::body_impulse));
    float ix = 0, iy = 0;
    halves(e.w, ix, iy);
    if (b.live_bodies_of_slot && b.apply_impulse_at) {
        const std::vector<int> live = b.live_bodies_of_slot(slot);
        // Unlike steering, which sets each live body of the slot, the impulse goes to the first
        // one alone and is not scaled. A slot without live bodies is skipped, though the log line
        // is still printed.
        if (!live.empty()) b.apply_impulse_at(live.front(), e.x, e.y, ix, iy);
    }
    if (w.s.logs.collisions)
        std::printf("frame %d: projectile impulse (%.3f, %.3f) on slot %d at (%.0f, %.0f)%c", w.s.tick, ix, iy, slot,
                    e.x, e.y, '\n');
}

}  // namespace kr

#pragma once
// The projectile events for the host (fxXev, binding 37): a 16-byte header
// whose word 0 is the event count, then at most 512 events of four 32-bit
// lanes. The kernels append during the frame; the host reads them after the
// frame's fence, appends its own pending events while the count is below
// 512, handles them in order and sets the count to 0.
// kernels/include/projectile_events.glsl holds the same layout for the kernels.
#include <cstddef>
#include <cstdint>

namespace kr {

inline constexpr uint32_t kProjectileEventsMax = 512;

// Lane z of a first record is the code that selects the kind; lane w of the
// impulse and velocity kinds carries two IEEE half floats as raw bits (x in
// the low 16 bits), every other integer is stored as its float value.
struct ProjectileEvent {
    float x = 0, y = 0, z = 0, w = 0;
};

struct ProjectileEvents {
    uint32_t count;
    uint32_t zero[3];
    ProjectileEvent events[kProjectileEventsMax];
};

inline constexpr uint64_t kProjectileEventsBytes = sizeof(ProjectileEvents);

// Codes in lane z. A code of 0 or more is a blast of that radius, or, with
// lane w below kXevExplosionBelow, a projectile's explosion followed by a
// second record. Kinds marked "pair" are followed by a second record.
namespace xev_code {
inline constexpr float hit_creature = -1;     // x victim's GPU entity slot, y shooter slot + 1, w type + 1
inline constexpr float loaded_entities = -2;  // x, y position, w type + 1
inline constexpr float script_shot = -3;      // pair: x, y position, w type + 1
inline constexpr float twin_needed = -4;      // pair: x, y position, w slot
inline constexpr float twin_ended = -5;       // pair: x, y where it ended, w slot
inline constexpr float collision_spawn = -6;  // x, y position, w type
inline constexpr float electricity = -7;      // x, y position, w count
inline constexpr float bounce = -8;           // x, y position, w slot
inline constexpr float critical_hit = -9;     // x, y position, w victim's GPU entity slot
// -10,000 - n: impulse on rigid body n (x, y position, w the impulse as halves).
inline constexpr float body_impulse = -10000;
// -30,000 - n: velocity change of rigid body n (x blend weight in sixths, w the target velocity as halves).
inline constexpr float body_velocity = -30000;
}  // namespace xev_code

inline constexpr float kXevExplosionBelow = -0.5f;    // lane w of an explosion's first record lies below this
inline constexpr float kXevBodyPixelsFrom = 1.5f;     // a blast's push from this on also blasts rigid-body pixels
inline constexpr uint32_t kXevShooterBits = 0xfffff;  // script shot, second record, lane w: shooter slot + 1
inline constexpr uint32_t kXevTeamShift = 20;         // and the team in bits 20-21

static_assert(sizeof(ProjectileEvent) == 16);
static_assert(offsetof(ProjectileEvents, events) == 16 && kProjectileEventsBytes == 8208);

}  // namespace kr

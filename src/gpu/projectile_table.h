#pragma once
// The GPU projectile table: one FProj per slot in fxState (binding 36) from
// byte 16, copied whole into fprojRead every frame, followed by the
// effect-particle ring when the particle dump is on. The kernels create and
// advance the slots; the host reads them one frame late and writes single
// lanes through gpu_write. kernels/include/projectile_record.glsl holds the
// same layout for the kernels.
#include <cstddef>
#include <cstdint>

#include "gpu/fx_event_ring.h"

namespace kr {

inline constexpr uint32_t kProjectileSlots = 32768;

struct FProjFloats {
    float x = 0, y = 0, z = 0, w = 0;
};
struct FProjInts {
    int32_t x = 0, y = 0, z = 0, w = 0;
};

// Lanes not described are the kernels' own.
struct FProj {
    FProjFloats a;  // position x, y; velocity x, y per tick
    FProjFloats b;  // damage, lifetime in ticks, gravity per tick squared, air friction per tick
    FProjFloats c;  // explosion radius, explosion damage, age in ticks, bounces left
    FProjInts d;    // type index 0..511; -; flag bits (fproj_flag); serial, 0 for a free slot
    FProjFloats e;  // rotation in radians; -; shooter (GPU entity slot + 1, 1 the player, 0 none); shooter's herd id
    FProjFloats f;
};

// Bits of d.z that the host may OR in; the other bits are the kernels' own.
namespace fproj_flag {
inline constexpr int32_t killed = 0x20000000;
inline constexpr int32_t handed_over = 0x40000000;  // the projectile now lives as its CPU twin
}  // namespace fproj_flag

// The kernels' team of a projectile, 1 or 2, in d.z bits 8-9 (projectile_private.glsl); the host only reads it.
inline constexpr int32_t kFProjTeamShift = 8;
inline constexpr int32_t kFProjTeamMask = 3 << kFProjTeamShift;

inline constexpr float kProjectileUnlimitedLifetime = 1e8f;  // b.y from this on never runs out

// Lane L is the L-th 32-bit word of the record.
namespace fproj_lane {
inline constexpr uint32_t pos_x = 0, pos_y = 1, vel_x = 2, vel_y = 3;
inline constexpr uint32_t damage = 4, lifetime = 5, gravity = 6, air_friction = 7;
inline constexpr uint32_t explosion_radius = 8, explosion_damage = 9, age = 10, bounces = 11;
inline constexpr uint32_t type = 12, flags = 14, serial = 15;
inline constexpr uint32_t rotation = 16, shooter = 18, herd = 19;
}  // namespace fproj_lane

inline constexpr uint64_t kProjectileRecordBytes = sizeof(FProj);
inline constexpr uint64_t kProjectileTableBytes = kProjectileSlots * kProjectileRecordBytes;
inline constexpr uint64_t kProjectileTableOffset = 16;  // in fxState
// fprojRead with KR_PARTDUMP: the table, then the effect-particle ring.
inline constexpr uint64_t kProjectileReadWithEventsBytes = kProjectileTableBytes + kFxRingRecords * sizeof(FxEvent);

// Byte offset of lane L of slot s in fxState and in fprojRead.
constexpr uint64_t fproj_state_offset(uint32_t slot, uint32_t lane) {
    return kProjectileTableOffset + slot * kProjectileRecordBytes + lane * 4u;
}
constexpr uint64_t fproj_read_offset(uint32_t slot, uint32_t lane) { return slot * kProjectileRecordBytes + lane * 4u; }

// fxState as a whole. fcnt are counters private to the kernels.
inline constexpr uint32_t kFlareRecords = 512;
inline constexpr uint32_t kFlareRecordWords = 12;
struct FxState {
    uint32_t fcnt[4];
    FProj fprojs[kProjectileSlots];
    FxEvent ring[kFxRingRecords];
    uint32_t flares[kFlareRecords * kFlareRecordWords];  // light and flare records of the engine core
};

inline constexpr uint64_t kFxRingOffset = offsetof(FxState, ring);  // in fxState
inline constexpr uint64_t kFxStateBytes = sizeof(FxState);

static_assert(sizeof(FProj) == 96);
static_assert(offsetof(FProj, b) == 16 && offsetof(FProj, c) == 32 && offsetof(FProj, d) == 48);
static_assert(offsetof(FProj, e) == 64 && offsetof(FProj, f) == 80);
static_assert(offsetof(FProj, d.z) == fproj_lane::flags * 4 && offsetof(FProj, d.w) == fproj_lane::serial * 4);
static_assert(offsetof(FProj, e.z) == fproj_lane::shooter * 4 && offsetof(FProj, e.w) == fproj_lane::herd * 4);
static_assert(offsetof(FxState, fprojs) == kProjectileTableOffset);
static_assert(kFxRingOffset == 0x300010 && offsetof(FxState, flares) == 0x3c0010);
static_assert(kFxStateBytes == 3956752);
static_assert(kProjectileTableBytes == 3145728 && kProjectileReadWithEventsBytes == 3932160);
static_assert(fproj_state_offset(1, fproj_lane::serial) == 16 + 96 + 60);

}  // namespace kr

#pragma once
// The flare and sprite-particle records of fxState (binding 36), 48 bytes
// each, in the table that follows the effect-particle ring. The first half
// is the ring of explosion flares: the host writes flare n at ring index
// n mod 256 with age 0, and fx_anims draws it as a glow of its radius and
// colour into spriteLayer0, ageing it in its age word until its lifetime.
// The second half holds the sprite particles, which are rewritten from their
// first record every frame. kernels/include/flare_record.glsl holds the same
// layout for the kernels.
#include <cstddef>
#include <cstdint>

#include "gpu/projectile_table.h"

namespace kr {

struct FlareRecord {
    float x = 0, y = 0;    // world position
    float radius = 0;      // of the glow, in cells
    float intensity = 0;   // brightness at the centre
    int32_t sprite = -1;   // -1: a flare; a sprite particle's GPU sprite entry otherwise
    int32_t age = 0;       // frames shown; the kernel counts it up to the lifetime
    int32_t lifetime = 0;  // in frames
    uint32_t colour = 0;   // 0x00RRGGBB
    uint32_t zero[4] = {};
};

// A sprite particle: its picture is effect-animation record `sprite`, drawn
// with its hotspot on (x, y), frame age_frames / the record's frame time,
// scaled, turned and tinted by colour (0xAARRGGBB, A at least 1). A negative
// x scale draws it behind the world: only on cells without material.
struct SpriteParticleRecord {
    float x = 0, y = 0;  // world position
    float zero0 = 0, zero1 = 0;
    int32_t sprite = 0;      // effect-animation record
    int32_t age_frames = 0;  // age x 60, truncated
    int32_t age_frames_after = 0;  // age_frames + 3
    int32_t zero2 = 0;
    float rotation = 0;  // radians
    float scale_y = 0, scale_x = 0;
    uint32_t colour = 0;
};

inline constexpr int32_t kFlareSprite = -1;
inline constexpr uint32_t kFlareRingRecords = 256;
inline constexpr uint64_t kFlareRingOffset = offsetof(FxState, flares);  // in fxState
inline constexpr uint64_t kSpriteParticleTableOffset = kFlareRingOffset + kFlareRingRecords * sizeof(FlareRecord);

// Byte offset of flare ring index i in fxState.
constexpr uint64_t flare_ring_offset(uint32_t index) {
    return kFlareRingOffset + uint64_t(index) * sizeof(FlareRecord);
}

static_assert(sizeof(FlareRecord) == kFlareRecordWords * 4);
static_assert(offsetof(FlareRecord, sprite) == 16 && offsetof(FlareRecord, age) == 20);
static_assert(offsetof(FlareRecord, lifetime) == 24 && offsetof(FlareRecord, colour) == 28);
inline constexpr uint32_t kSpriteParticleRecords = kFlareRecords - kFlareRingRecords;

static_assert(sizeof(SpriteParticleRecord) == sizeof(FlareRecord));
static_assert(offsetof(SpriteParticleRecord, rotation) == 32 && offsetof(SpriteParticleRecord, colour) == 44);
static_assert(kFlareRingOffset == 0x3c0010 && kSpriteParticleTableOffset == 3944464);
static_assert(2 * kFlareRingRecords == kFlareRecords);

}  // namespace kr

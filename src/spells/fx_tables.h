#pragma once
// The projectile system's append-only tables for the kernels: FxTables
// (binding 33, uvec4 words) with the projectile types, effect animations,
// emitters and verlet records, and the word pool fxTex (binding 34) with the
// sprite pixels they refer to. Both are mapped for the run; FxTables is
// cleared once when the projectile system binds it.
// kernels/include/fx_tables.glsl holds the same layout for the kernels.
#include <cstddef>
#include <cstdint>

namespace kr {

inline constexpr uint32_t kProjectileTypes = 512;
inline constexpr uint32_t kEffectAnimRecords = 64;
inline constexpr uint32_t kEmitterRecords = 1024;
inline constexpr uint32_t kVerletRecords = 32;

// One row of four words: ints, uints or float bits as each record says.
struct FxRow {
    uint32_t w[4] = {};
};

struct ProjectileType {
    FxRow t[18];
};
struct EffectAnimRecord {
    FxRow r[4];
};
struct EmitterRecord {
    FxRow r[4];
};
struct VerletRecord {
    FxRow r[20];
};

struct FxTables {
    ProjectileType types[kProjectileTypes];
    EffectAnimRecord anims[kEffectAnimRecords];
    EmitterRecord emitters[kEmitterRecords];
    uint32_t unused[512];  // stays zero
    VerletRecord verlets[kVerletRecords];
};

inline constexpr uint64_t kFxTablesBytes = sizeof(FxTables);

static_assert(sizeof(ProjectileType) == 288 && sizeof(EffectAnimRecord) == 64 && sizeof(EmitterRecord) == 64);
static_assert(sizeof(VerletRecord) == 320);
static_assert(offsetof(FxTables, anims) == 0x24000 && offsetof(FxTables, emitters) == 151552);
static_assert(offsetof(FxTables, unused) == 217088 && offsetof(FxTables, verlets) == 0x35800);
static_assert(kFxTablesBytes == 229376);

// The word pool: 0xAARRGGBB pixels, row by row. The projectile system appends
// below kFxPoolEngineBase; the words from there on are the engine core's
// (the held item's pixels).
inline constexpr uint32_t kFxPoolWords = 1048576;
inline constexpr uint32_t kFxPoolEngineBase = 0xf8000;
inline constexpr uint32_t kFxPoolHeldItemWordsMax = 32640;
inline constexpr uint64_t kFxPoolBytes = uint64_t(kFxPoolWords) * 4;

static_assert(kFxPoolEngineBase + kFxPoolHeldItemWordsMax <= kFxPoolWords && kFxPoolBytes == 4194304);

}  // namespace kr

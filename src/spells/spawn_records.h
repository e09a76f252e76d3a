#pragma once
// The spawn buffer (fxHost, binding 35, mapped for the run): two request
// lists, the shot modifier rows and the projectile spawn records that the
// projectile system writes when it uploads a shot and that proj_spawn and
// proj_step read. kernels/include/spawn_records.glsl holds the same layout
// for the kernels.
#include <cstddef>
#include <cstdint>

namespace kr {

inline constexpr uint32_t kSpawnRequestLists = 2;  // list (frame AND 1) is the frame's
inline constexpr uint32_t kSpawnRequestsPerList = 256;
inline constexpr uint32_t kShotModifierRows = 2048;
inline constexpr uint32_t kCastShotRows = 1920;  // rows from here on belong to single-projectile shots
inline constexpr uint32_t kProjectileSpawnRecords = 4096;
inline constexpr uint32_t kCastRingSpawnRecords = 3968;  // records from here on belong to single-projectile shots
inline constexpr uint32_t kSpawnTriggersMax = 3;

// Eight floats; integers are stored as their float value.
struct SpawnRequest {
    float x = 0, y = 0;  // launch position
    // The unit aim direction for cast shots, (target - position) / 60 for
    // projectiles that scripts fire, (0, 0) for explosions and animations.
    float launch_x = 0, launch_y = 0;
    float shot = 0;     // ShotModifierRow index, or -(k + 1) for effect animation k alone
    float owner = 0;    // owner code (spawn_owner bits)
    float seed = 0;     // frame x 7 + index in the list, or -e to link CPU entity e
    float shooter = 0;  // 1 + 2 x (shooter's GPU entity slot + 1); 0 for effect animations
};

// The owner code of SpawnRequest::owner; the plain form is herd x 8 + 1.
namespace spawn_owner {
inline constexpr uint32_t team_mask = 0x3;  // team 1 or 2
inline constexpr uint32_t explicit_owner = 1u << 2;
inline constexpr uint32_t herd_shift = 3;  // herd id in bits 3-29
inline constexpr uint32_t herd_mask = 0x7ffffff;
inline constexpr uint32_t caller_flag = 1u << 30;  // shots of a projectile's CPU script, scripted projectile entities
}  // namespace spawn_owner

// Sixteen floats, one per uploaded shot.
struct ShotModifierRow {
    float first_spawn_record = 0;
    float projectile_count = 0;  // consecutive spawn records from first_spawn_record
    float damage_electricity_add = 0;
    float damage_ice_add = 0;
    float spread = 0;            // spread_degrees in radians, negative as 0
    float pattern = 0;           // pattern_degrees in radians
    float speed_multiplier = 0;  // times the upload's speed factor
    float lifetime_add = 0;
    float damage_projectile_add = 0;
    float gravity = 0;  // per tick squared
    float bounces = 0;
    float explosion_radius = 0;
    float damage_explosion_add = 0;
    float lightning_and_critical = 0;  // lightning count x 8192 + critical chance
    float unused = 0;
    float trail_and_friendly_fire = 0;  // shot_row_bits
};

// Bit fields of the integer lanes of a ShotModifierRow.
namespace shot_row_bits {
inline constexpr uint32_t lightning_unit = 8192;  // lightning count 0..15 times this
inline constexpr uint32_t lightning_max = 15;
inline constexpr uint32_t critical_max = 8191;
inline constexpr uint32_t friendly_fire = 1;
inline constexpr uint32_t trail_material_shift = 1;  // 2 x material index + 2 in bits 1-12
inline constexpr uint32_t trail_material_mask = 0xfff;
inline constexpr uint32_t trail_amount_shift = 13;  // trail amount 0..2047 in bits 13-23
inline constexpr uint32_t trail_amount_max = 2047;
}  // namespace shot_row_bits

struct SpawnTrigger {
    int32_t kind = 0;  // 1 timer, 2 hit world, 3 death (ShotTrigger::kind)
    int32_t frames = 0;
    int32_t row = -1;              // payload shot row uploaded with speed factor 1, -1 for none
    int32_t row_child_speed = -1;  // the payload uploaded with its child_speed_multiplier
};

// Sixteen integer words, one per projectile of an uploaded shot. Triggers
// from trigger_count on have kind and frames 0 and both rows -1.
struct ProjectileSpawnRecord {
    int32_t type = 0;
    int32_t trigger_count = 0;
    int32_t zero[2] = {};
    SpawnTrigger triggers[kSpawnTriggersMax];
};

// fxHost as a whole.
struct SpawnBuffer {
    int32_t request_count[kSpawnRequestLists];
    uint32_t zero[2];
    SpawnRequest requests[kSpawnRequestLists][kSpawnRequestsPerList];
    ShotModifierRow rows[kShotModifierRows];
    ProjectileSpawnRecord spawns[kProjectileSpawnRecords];
    uint32_t kernel_words[4100];  // not written by the host
};

inline constexpr uint64_t kSpawnBufferBytes = sizeof(SpawnBuffer);

static_assert(sizeof(SpawnRequest) == 32 && offsetof(SpawnRequest, shot) == 16 &&
              offsetof(SpawnRequest, shooter) == 28);
static_assert(sizeof(ShotModifierRow) == 64 && offsetof(ShotModifierRow, gravity) == 36);
static_assert(offsetof(ShotModifierRow, lightning_and_critical) == 52);
static_assert(offsetof(ShotModifierRow, trail_and_friendly_fire) == 60);
static_assert(sizeof(ProjectileSpawnRecord) == 64 && offsetof(ProjectileSpawnRecord, triggers) == 16);
static_assert(offsetof(ProjectileSpawnRecord, triggers[2].row_child_speed) == 60);
static_assert(offsetof(SpawnBuffer, requests) == 16 && offsetof(SpawnBuffer, requests[1]) == 16 + 8192);
static_assert(offsetof(SpawnBuffer, rows) == 16400 && offsetof(SpawnBuffer, spawns) == 147472);
static_assert(offsetof(SpawnBuffer, kernel_words) == 409616 && kSpawnBufferBytes == 426016);

}  // namespace kr

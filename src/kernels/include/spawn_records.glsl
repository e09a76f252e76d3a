#ifndef KR_SPAWN_RECORDS_GLSL
#define KR_SPAWN_RECORDS_GLSL
// The records of the spawn buffer fxHost (binding 35); spells/spawn_records.h
// is the host's copy of the same layout, with what each lane holds.
struct SpawnRequest {
    vec2 pos;
    vec2 launch;
    float shot;     // ShotModifierRow index, or -(k + 1) for effect animation k
    float owner;    // team in bits 0-1, explicit owner bit 2, herd from bit 3, caller flag bit 30
    float seed;     // or -e, the CPU entity e linked to the projectile
    float shooter;  // 1 + 2 x (GPU entity slot + 1); 0 for effect animations
};

struct ShotModifierRow {
    float first_spawn_record;
    float projectile_count;
    float damage_electricity_add;
    float damage_ice_add;
    float spread;
    float pattern;
    float speed_multiplier;
    float lifetime_add;
    float damage_projectile_add;
    float gravity;
    float bounces;
    float explosion_radius;
    float damage_explosion_add;
    float lightning_and_critical;
    float unused;
    float trail_and_friendly_fire;
};

// x kind (1 timer, 2 hit world, 3 death), y frames, z payload row, w payload
// row with the child speed multiplier; rows are -1 for none.
struct ProjectileSpawnRecord {
    int type;
    int trigger_count;
    int zero0;
    int zero1;
    ivec4 triggers[3];
};

const uint kSpawnRequestLists = 2u;
const uint kSpawnRequestsPerList = 256u;
const uint kShotModifierRows = 2048u;
const uint kCastShotRows = 1920u;
const uint kProjectileSpawnRecords = 4096u;
const uint kCastRingSpawnRecords = 3968u;
const uint kSpawnTriggersMax = 3u;

const uint kSpawnOwnerTeamMask = 0x3u;
const uint kSpawnOwnerExplicit = 1u << 2;
const uint kSpawnOwnerHerdShift = 3u;
const uint kSpawnOwnerHerdMask = 0x7ffffffu;
const uint kSpawnOwnerCallerFlag = 1u << 30;

const uint kShotRowLightningUnit = 8192u;
const uint kShotRowLightningMax = 15u;
const uint kShotRowCriticalMax = 8191u;
const uint kShotRowFriendlyFire = 1u;
const uint kShotRowTrailMaterialShift = 1u;
const uint kShotRowTrailMaterialMask = 0xfffu;
const uint kShotRowTrailAmountShift = 13u;
const uint kShotRowTrailAmountMax = 2047u;
#endif

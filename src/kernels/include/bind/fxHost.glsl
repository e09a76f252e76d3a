#ifndef KR_BIND_FX_HOST
#define KR_BIND_FX_HOST
#include "spawn_records.glsl"
// Request list p, entry i is spawnRequests[p * kSpawnRequestsPerList + i].
layout(std430, set = 0, binding = 35) buffer FxHost {
    int spawnRequestCount[kSpawnRequestLists];
    uint fxHostZero[2];
    SpawnRequest spawnRequests[kSpawnRequestLists * kSpawnRequestsPerList];
    ShotModifierRow shotRows[kShotModifierRows];
    ProjectileSpawnRecord spawnRecords[kProjectileSpawnRecords];
    uint fxHostKernel[];
};
#endif

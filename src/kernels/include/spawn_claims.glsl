#ifndef KR_SPAWN_CLAIMS_GLSL
#define KR_SPAWN_CLAIMS_GLSL
// Reaction spawn requests, kept in window-index order whatever the order of
// the invocations. The host turns the control block's records into entities
// next frame: the count at byte 4256, then 64 records (x, y, entity file + 1,
// not read) from byte 4272, read and the count cleared by the host.
//
// During a speed step react claims into the work63 claims region: it counts
// the request, then inserts its key into the 64 sorted key words with
// atomicMax, carrying the smaller of the two values on to the next word. Each
// word ends as the largest key that reached it and passes every other one on,
// so the words hold the step's 64 largest keys in order for any interleaving.
// A key is the complement of (window index << 12 | entity file + 1): the
// lowest index wins, 0 is a free word and the payload travels with its key.
// After the step, one invocation of burn appends the step's records after
// those already in the control block, lowest index first, adds the step's
// count and clears the region.
//
// Entity files are numbered + 1 in 12 bits: a table of more than 4,095
// reaction entity files has the rest dropped here.
//
// Include after bind/ctrl.glsl.
#include "tile_activity.glsl"

// The claims region of work63, after the tile region: a request count, three
// spare words, then the 64 claim keys in order, 0 = free.
const uint kWork63SpawnClaims = kWork63TilesEnd;  // 1,913,264
const uint kWork63SpawnKeys = kWork63SpawnClaims + 4u;
const uint kWork63SpawnClaimsEnd = kWork63SpawnKeys + 64u;  // 1,913,332
// proj_step's outcomes follow the claims (work63_layout.glsl): an array of
// size -1, a compile error, if the two layouts ever overlap or leave a gap.
const uint kWork63SpawnClaimsFit[kWork63SpawnClaimsEnd == kWork63StepOutcomes ? 1 : -1] = uint[1](0u);

const uint kSpawnCountWord = 1064u;
const uint kSpawnFirstWord = 1068u;
const uint kSpawnMax = 64u;
const uint kSpawnEntityBits = 12u;
const uint kSpawnEntityMask = (1u << kSpawnEntityBits) - 1u;

// From react: window cell `index` asks for entity file `entity` (+ 1).
void claim_spawn(uint index, uint entity)
{
    if (entity > kSpawnEntityMask)
        return;
    atomicAdd(work63[kWork63SpawnClaims], 1u);
    uint key = ~((index << kSpawnEntityBits) | entity);
    for (uint s = 0u; s < kSpawnMax; ++s) {
        uint old = atomicMax(work63[kWork63SpawnKeys + s], key);
        if (old == 0u)
            break;
        key = min(old, key);
    }
}

// From burn, by the first invocation of its dispatch, after the step's react
// phases: the step's claims into the control block at the window `view`.
void settle_spawns(ivec2 view)
{
    uint n = work63[kWork63SpawnClaims];
    if (n == 0u)
        return;
    uint have = ctrl[kSpawnCountWord];
    uint keys = min(n, kSpawnMax);
    for (uint s = 0u; s < keys; ++s) {
        uint key = ~work63[kWork63SpawnKeys + s];
        work63[kWork63SpawnKeys + s] = 0u;
        if (have + s >= kSpawnMax)
            continue;
        uint index = key >> kSpawnEntityBits;
        uint w = kSpawnFirstWord + 4u * (have + s);
        ctrl[w] = uint(view.x + int(index % kGridW));
        ctrl[w + 1u] = uint(view.y + int(index / kGridW));
        ctrl[w + 2u] = key & kSpawnEntityMask;
        ctrl[w + 3u] = 0u;
    }
    ctrl[kSpawnCountWord] = have + n;
    work63[kWork63SpawnClaims] = 0u;
}
#endif

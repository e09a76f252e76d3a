#version 450
// Kernel "proj_spawn": one group of 64, ticks only. Launches, in this order,
// the trigger payloads proj_step queued last tick (trigger_queue.glsl, taken
// in key order: slot, then trigger) and the requests of the tick's list
// (pc.frame AND 1) of fxHost, whose count it sets back to 0. A request of a
// shot row launches the row's projectiles from its spawn records; one with a
// negative shot lane shows an effect animation alone; a launched type with a
// muzzle flash shows that (fx_anim_instances.glsl). It runs only with
// queued payloads or requests (fx_gates.glsl), and then opens the gates of
// proj_step's gathering pass and of fx_anims.
//
// Slots: a scan for free slots (d.w = 0) from the slot cursor fcnt[0]; the
// 64 lanes look at 64 slots at once and take the free ones in slot order,
// and serials (fcnt[1]) follow in launch order, so neither depends on thread
// timing. The lanes count the free slots below them with a prefix sum of six
// steps written out, not a loop: lavapipe ends every loop of an invocation
// once its loops have run 65,535 rounds in all, and a 64-round count per
// scan stopped the launches after about 900 payloads. When a scan over all
// 32,768 slots comes up short, the rest of the tick's projectiles are dropped. Every lane keeps the same copy of the
// cursor, the serial and the full flag, computed from the same shared words.
// The private lanes of a slot are listed in projectile_private.glsl.
#include "common.glsl"
#include "pc.glsl"
#include "bind/fxTables.glsl"
#include "bind/fxHost.glsl"
#include "bind/fxState.glsl"
#include "bind/fxCtl.glsl"
#include "bind/work63.glsl"
#include "work63_layout.glsl"
#include "trigger_queue.glsl"
#include "projectile_type.glsl"
#include "projectile_private.glsl"
#include "fx_anim_instances.glsl"
#include "fx_gates.glsl"

KR_RECORD_GROUP

const uint kLanes = 64u;
// Serials travel in float event lanes: they stay below 2^24, exact as floats.
const uint kSerialMax = 0xffffffu;

shared uint s_scan[kLanes];
shared uint s_slots[kLanes];
shared uint s_last;

uint g_cursor;
uint g_serial;
bool g_full = false;

uint spawn_hash(uint a, uint b, uint salt)
{
    uint h = a * 0x8DA6B343u ^ b * 0xD8163841u ^ salt * 0xCB1AB31Fu;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float spawn_unit(uint seed, uint j, uint salt) { return float(spawn_hash(seed, j, salt) >> 8) * (1.0 / 16777216.0); }

// One step of the inclusive prefix sum of s_scan over the lanes: each lane
// adds the count `d` lanes below it.
void scan_step(uint lane, uint d)
{
    uint v = s_scan[lane] + (lane >= d ? s_scan[lane - d] : 0u);
    barrier();
    s_scan[lane] = v;
    barrier();
}

// Takes up to `want` free slots into s_slots[0 ..); the number taken.
uint allocate(uint want)
{
    uint lane = gl_LocalInvocationIndex;
    uint taken = 0u;
    uint scanned = 0u;
    while (taken < want && !g_full) {
        uint slot = (g_cursor + lane) % kProjectileSlots;
        uint is_free = fprojs[slot].d.w == 0 ? 1u : 0u;
        s_scan[lane] = is_free;
        barrier();
        scan_step(lane, 1u);
        scan_step(lane, 2u);
        scan_step(lane, 4u);
        scan_step(lane, 8u);
        scan_step(lane, 16u);
        scan_step(lane, 32u);
        uint through = s_scan[lane];  // free lanes up to this one, itself included
        uint free_count = s_scan[kLanes - 1u];
        uint need = want - taken;
        if (is_free != 0u && through <= need)
            s_slots[taken + through - 1u] = slot;
        if (is_free != 0u && through == need)
            s_last = lane;
        barrier();
        taken += min(free_count, need);
        g_cursor = (g_cursor + (taken == want ? s_last + 1u : kLanes)) % kProjectileSlots;
        scanned += kLanes;
        g_full = taken < want && scanned >= kProjectileSlots;
        barrier();
    }
    return taken;
}

// Projectile j of n of a shot row, into `slot` with `serial`.
void create(SpawnRequest r, ShotModifierRow m, uint j, uint n, float aim, uint slot, uint serial)
{
    uint rec = (uint(int(m.first_spawn_record)) + j) & (kProjectileSpawnRecords - 1u);
    uint t = type_index(spawnRecords[rec].type);
    uint seed = floatBitsToUint(r.seed);
    float speed = mix(type_float(t, kTypeSpeedMin), type_float(t, kTypeSpeedMax), spawn_unit(seed, j, 0u));
    float fan = n > 1u ? m.pattern * (2.0 * float(j) / float(n - 1u) - 1.0) : 0.0;
    float angle = aim + m.spread * (2.0 * spawn_unit(seed, j, 1u) - 1.0) + fan +
                  type_float(t, kTypeDirectionRandom) * (2.0 * spawn_unit(seed, j, 2u) - 1.0);
    vec2 v = speed * m.speed_multiplier * vec2(cos(angle), sin(angle));

    // A kind's lifetime of 0 or less lives on like one of 1e8 or more.
    float life = type_float(t, kTypeLifetime);
    if (life <= 0.0 || life >= kProjectileUnlimitedLifetime) {
        life = 1e9;
    } else {
        int spread = max(type_int(t, kTypeLifetimeRandomness), 0);
        life += m.lifetime_add + floor(spawn_unit(seed, j, 3u) * float(2 * spread + 1)) - float(spread);
        life = max(life, 1.0);
    }

    uint owner = uint(max(r.owner, 0.0));
    int flags = int(owner & kSpawnOwnerTeamMask) << kFProjTeamShift;
    if ((owner & kSpawnOwnerCallerFlag) != 0u)
        flags |= kFProjCallerFlag;
    if ((uint(max(m.trail_and_friendly_fire, 0.0)) & kShotRowFriendlyFire) != 0u)
        flags |= kFProjFriendlyFire;

    FProj p;
    p.a = vec4(r.pos, v);
    p.b = vec4(type_float(t, kTypeDamage) + m.damage_projectile_add, life, type_float(t, kTypeGravity) + m.gravity,
               type_float(t, kTypeAirFriction));
    p.c = vec4(max(type_float(t, kTypeExplosionRadius) + m.explosion_radius, 0.0),
               type_float(t, kTypeExplosionDamage) + m.damage_explosion_add, 0.0,
               max(float(type_int(t, kTypeBounces)) + m.bounces, 0.0));
    p.d = ivec4(int(t), int(rec), flags, int(serial));
    p.e = vec4(angle, r.seed < 0.0 ? r.seed : 0.0, float(uint(max(r.shooter, 0.0)) >> 1),
               float((owner >> kSpawnOwnerHerdShift) & kSpawnOwnerHerdMask));
    p.f = vec4(0.0);
    fprojs[slot] = p;
    atomicMax(fcnt[kFcntSlotsEnd], slot + 1u);

    // One muzzle flash per run of projectiles of the same type.
    int flash = type_int(t, kTypeMuzzleFlashAnim);
    uint prev = (rec + kProjectileSpawnRecords - 1u) & (kProjectileSpawnRecords - 1u);
    if (flash >= 0 && (j == 0u || type_index(spawnRecords[prev].type) != t))
        write_fx_anim(r.pos, flash, pc.frame);
}

void launch(SpawnRequest r)
{
    uint lane = gl_LocalInvocationIndex;
    if (r.shot < 0.0) {
        if (lane == 0u)
            write_fx_anim(r.pos, int(-r.shot) - 1, pc.frame);
        return;
    }
    uint row = uint(r.shot);
    if (row >= kShotModifierRows)
        return;
    ShotModifierRow m = shotRows[row];
    uint n = uint(clamp(m.projectile_count, 0.0, float(kProjectileSpawnRecords)));
    float aim = r.launch == vec2(0.0) ? 0.0 : atan(r.launch.y, r.launch.x);
    for (uint base = 0u; base < n && !g_full; base += kLanes) {
        uint got = allocate(min(kLanes, n - base));
        if (lane < got)
            create(r, m, base + lane, n, aim, s_slots[lane], (g_serial + lane) % kSerialMax + 1u);
        g_serial = (g_serial + got) % kSerialMax;
        memoryBarrierBuffer();
        barrier();
    }
}

SpawnRequest queued_request(uint e)
{
    uint w = trigger_entry(e) + kTriggerEntryRequest;
    return SpawnRequest(vec2(uintBitsToFloat(work63[w]), uintBitsToFloat(work63[w + 1u])),
                        vec2(uintBitsToFloat(work63[w + 2u]), uintBitsToFloat(work63[w + 3u])),
                        uintBitsToFloat(work63[w + 4u]), uintBitsToFloat(work63[w + 5u]),
                        uintBitsToFloat(work63[w + 6u]), uintBitsToFloat(work63[w + 7u]));
}

// The queued payloads, in key order as proj_step writes them.
void launch_queued()
{
    uint n = min(work63[kWork63Triggers], kWork63TriggersMax);
    for (uint i = 0u; i < n; ++i)
        launch(queued_request(i));
}

void main()
{
    uint lane = gl_LocalInvocationIndex;
    g_cursor = fcnt[kFcntSlotCursor] % kProjectileSlots;
    g_serial = fcnt[kFcntSerial] % kSerialMax;
    barrier();
    uint queued = work63[kWork63Triggers];
    launch_queued();
    uint list = uint(pc.frame) & 1u;
    uint count = uint(clamp(spawnRequestCount[list], 0, int(kSpawnRequestsPerList)));
    for (uint i = 0u; i < count; ++i)
        launch(spawnRequests[list * kSpawnRequestsPerList + i]);
    barrier();
    if (lane == 0u) {
        spawnRequestCount[list] = 0;
        fcnt[kFcntSlotCursor] = g_cursor;
        fcnt[kFcntSerial] = g_serial;
        // What was launched is gathered and stepped, and its flashes drawn.
        if (queued != 0u || count != 0u) {
            write_group_counts(fx_gate(kFxGateGather, false), 1u);
            write_group_counts(fx_gate(kFxGateAnims, false), kFxAnimGroups);
        }
    }
}

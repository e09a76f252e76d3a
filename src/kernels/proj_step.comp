#version 450
// Kernel "proj_step": advances the projectile slots, one lane per slot (pass_
// 0, 512 groups of 64). pass_ 2 (one group, before it on ticks) clears the
// trigger queue proj_spawn has just taken, gathers the entity slots that can
// be hit (projectile_targets.glsl) and lists the live slots in slot order;
// pass_ 3 (one group, after it on ticks) writes what the step did; pass_ 1
// (paused) does nothing. Passes 2 and 3 run over their gates (fx_gates.glsl):
// pass 2 while a launch or live slots last tick gave it slots to gather, pass
// 3 while pass 2 found live ones.
//
// Per live slot: the host's kill bit frees it; a slot handed over to its CPU
// twin stays parked. A type with CPU scripts asks for its twin (-4) on its
// first step. Gravity, air friction, terminal velocity and homing change the
// velocity; the move marches cell by cell through the window, resident far
// blocks outside it, and free space where neither holds the cell. A stopping
// cell bounces, is penetrated or is collided with; the segment travelled hits
// the nearest entity box it crosses. Deaths (hits, lifetime) explode: a blast
// pair, the explosion records of the next tick's cell edits and the explosion
// animation. Triggers queue their payload (trigger_queue.glsl) for the next
// tick's proj_spawn, each once. A slot that had a twin raises -5 when it ends.
// Slot lanes of the kernels' own: projectile_private.glsl.
//
// No result depends on which lane runs first: the step leaves each slot's
// outcome in work63 and pass 3 writes the events, edits, animations and
// triggers in slot order (a prefix count over the live list), keeping those
// that fit; knockback is a fixed-point sum (work63_layout.glsl).
//
// With no live slot a group loads d.w and skips the loop around the step.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/fxTables.glsl"
#include "bind/fxHost.glsl"
#include "bind/fxState.glsl"
#include "bind/fxXev.glsl"
#include "bind/fxCtl.glsl"
#include "bind/ents.glsl"
#include "bind/ctrl.glsl"
#include "bind/work63.glsl"
#include "bind/edits.glsl"
#include "bind/farMap.glsl"
#include "bind/farCells.glsl"
#include "ctrl_record.glsl"
#include "edits_record.glsl"
#include "far_map.glsl"
#include "material_record.glsl"
#include "work63_layout.glsl"
#include "trigger_queue.glsl"
#include "projectile_targets.glsl"
#include "entity_table.glsl"
#include "projectile_type.glsl"
#include "projectile_private.glsl"
#include "fx_anim_instances.glsl"
#include "lane_order.glsl"
#include "fx_gates.glsl"

KR_RECORD_GROUP

const uint kMarchCellsMax = 256u;
const uint kTriggerTimer = 1u;
const uint kTriggerHitWorld = 2u;
const uint kTriggerDeath = 3u;
const float kPi = 3.14159265;
const float kWallGap = 0.01;  // how far before a stopping cell's edge the projectile stays
const float kKnockbackMax = 1024.0;  // cells per frame of one hit's push, so the sums stay in range

// The material of world cell w: the window, a resident far block, else air.
uint material_at(ivec2 w)
{
    ivec2 c = w - ivec2(pc.view_x, pc.view_y);
    if (in_window(c))
        return cell_material(cells[cell_index(c)]);
    ivec2 b = (w >> 6) - ivec2(int(farMap[kFarMapOriginX]), int(farMap[kFarMapOriginY]));
    if (any(lessThan(b, ivec2(0))) || any(greaterThanEqual(b, ivec2(int(kFarMapSide)))))
        return 0u;
    uint slot1 = farMap[kFarMapBlocks + uint(b.y) * kFarMapSide + uint(b.x)];
    if (slot1 == 0u || slot1 > kFarSlots)
        return 0u;
    uint i = uint(w.y & int(kFarBlockCells - 1u)) * kFarBlockCells + uint(w.x & int(kFarBlockCells - 1u));
    return cell_material(farCells[(slot1 - 1u) * kFarBlockWords + i]);
}

// Empty, gas and fire cells never stop a projectile; liquids only one that dies on them.
bool stops(uint m, uint t1w)
{
    uint k = mat_kind(m);
    if (m == 0u || k == kKindEmpty || k == kKindGas || k == kKindFire)
        return false;
    return k != kKindLiquid || (t1w & kTypeDieOnLiquid) != 0u;
}

// Walks the cells from p0 to p0 + d. At the first cell that stops the
// projectile (and that it cannot penetrate) the result is true, `stop` lies
// just before that cell and `axis` is the one crossed into it (0 x, 1 y).
bool march(vec2 p0, vec2 d, uint t1w, bool penetrates, float max_durability, out vec2 stop, out int axis,
           inout bool penetrated)
{
    ivec2 c = ivec2(floor(p0));
    ivec2 end = ivec2(floor(p0 + d));
    ivec2 dir = ivec2(sign(d));
    vec2 inv = vec2(d.x != 0.0 ? 1.0 / abs(d.x) : 1e30, d.y != 0.0 ? 1.0 / abs(d.y) : 1e30);
    vec2 next = vec2(d.x > 0.0 ? float(c.x + 1) - p0.x : p0.x - float(c.x),
                     d.y > 0.0 ? float(c.y + 1) - p0.y : p0.y - float(c.y)) * inv;
    uint n = min(uint(abs(end.x - c.x) + abs(end.y - c.y)), kMarchCellsMax);
    stop = p0 + d;
    axis = -1;
    for (uint i = 0u; i < n; ++i) {
        float at;
        if (next.x < next.y) {
            c.x += dir.x;
            at = next.x;
            next.x += inv.x;
            axis = 0;
        } else {
            c.y += dir.y;
            at = next.y;
            next.y += inv.y;
            axis = 1;
        }
        uint m = material_at(c);
        if (!stops(m, t1w))
            continue;
        if (penetrates && mat_durability(m) <= max_durability) {
            penetrated = true;
            continue;
        }
        stop = p0 + d * at;
        if (axis == 0)
            stop.x = dir.x > 0 ? float(c.x) - kWallGap : float(c.x + 1) + kWallGap;
        else
            stop.y = dir.y > 0 ? float(c.y) - kWallGap : float(c.y + 1) + kWallGap;
        return true;
    }
    axis = -1;
    return false;
}

// The outcome bits of a stepped slot (work63 word 0 of its outcome).
const uint kOutTwinNeeded = 1u;      // asks for its CPU twin
const uint kOutHit = 2u;             // hit the entity slot in word 1
const uint kOutBounce = 4u;          // bounced with the bounce effect
const uint kOutExplodes = 8u;        // died and explodes
const uint kOutCollisionSpawn = 16u; // died by a hit and spawns its entity
const uint kOutDied = 32u;
const uint kOutHadTwin = 64u;        // its twin was asked for before this step
const uint kOutTriggersShift = 8u;   // bit 8 + k: trigger k fired with a payload

// Each trigger of the slot's spawn record fires once: a timer when its
// frames have passed, the others when the projectile hit the world or dies
// this tick. The triggers with a payload that fired, one bit each; pass 3
// queues their payloads.
uint fire_triggers(inout FProj p, bool hit_world, bool dies)
{
    ProjectileSpawnRecord rec = spawnRecords[uint(p.d.y) & (kProjectileSpawnRecords - 1u)];
    uint count = min(uint(max(rec.trigger_count, 0)), kSpawnTriggersMax);
    uint fired = 0u;
    for (uint k = 0u; k < count; ++k) {
        ivec4 tr = rec.triggers[k];
        int bit = kFProjTriggerFired << k;
        bool due = uint(tr.x) == kTriggerTimer ? p.c.z >= float(tr.y)
                                               : (uint(tr.x) == kTriggerHitWorld && hit_world) ||
                                                     (uint(tr.x) == kTriggerDeath && dies);
        if (!due || (p.d.z & bit) != 0)
            continue;
        p.d.z |= bit;
        if (tr.w >= 0)
            fired |= 1u << k;
    }
    return fired;
}

shared uint s_live_end;
shared uint s_counts[64];

// Every slot in use below the slots' end, into the live list that pass 0
// steps, in slot order: each lane lists a run of slots after the live ones
// of the runs before it. Also pass 0's group count for its indirect dispatch;
// the end comes down to one past the highest live slot.
void gather_live_slots()
{
    uint end = min(fcnt[kFcntSlotsEnd], kProjectileSlots);
    uint lane = in_lane_order(gl_LocalInvocationIndex, 64u);
    uint run = (end + 63u) / 64u;
    uint first = min(lane * run, end), last = min(first + run, end);
    if (gl_LocalInvocationIndex == 0u)
        s_live_end = 0u;
    uint live = 0u;
    for (uint s = first; s < last; ++s)
        live += fprojs[s].d.w != 0 ? 1u : 0u;
    s_counts[lane] = live;
    barrier();
    uint at = 0u;
    for (uint j = 0u; j < lane; ++j)
        at += s_counts[j];
    for (uint s = first; s < last; ++s)
        if (fprojs[s].d.w != 0) {
            work63[kWork63LiveSlots + 4u + at++] = s;
            atomicMax(s_live_end, s + 1u);
        }
    memoryBarrierBuffer();
    barrier();
    if (gl_LocalInvocationIndex == 0u) {
        uint n = 0u;
        for (uint j = 0u; j < 64u; ++j)
            n += s_counts[j];
        work63[kWork63LiveSlots] = n;
        write_group_counts(kWork63StepGroups, (n + 63u) / 64u);
        write_group_counts(kFxGateRecords, n != 0u ? 1u : 0u);
        fcnt[kFcntSlotsEnd] = s_live_end;
    }
}

// Live creatures and damageable props that are not hidden, into the target list.
void gather_targets()
{
    uint n = min(ctrl[kCtrlEntitySlots], kWork63TargetsMax);
    if (gl_LocalInvocationIndex == 0u)
        work63[kWork63Targets] = 0u;
    memoryBarrierBuffer();
    barrier();
    for (uint i = gl_LocalInvocationIndex; i < n; i += 64u) {
        uint k = in_lane_order(i, n);
        Ent e = ents[k];
        bool creature = (e.st.w & kEntFreed) == 0 && e.st.x >= kEntWalker && e.st.x <= kEntPlayer;
        bool prop = e.st.x == kEntBody && (e.st.w & (kEntFreed | kEntBodyProp)) == kEntBodyProp;
        if (!creature && !prop)
            continue;
        uint w = target_word(atomicAdd(work63[kWork63Targets], 1u));
        work63[w] = k | (creature ? kTargetCreature : 0u);
        work63[w + 1u] = uint(e.ex8.y - 1);
        vec4 box = vec4(e.a.xy + e.box.xz, e.a.xy + e.box.yw);
        for (uint l = 0u; l < 4u; ++l)
            work63[w + 2u + l] = floatBitsToUint(box[l]);
        work63[w + 6u] = floatBitsToUint(e.a.x);
        work63[w + 7u] = floatBitsToUint(e.a.y);
    }
}

uint target_count() { return min(work63[kWork63Targets], kWork63TargetsMax); }

// The nearest creature in range, not of the shooter's herd unless the type
// targets its shooter; ties go to the lower slot, whatever the list order.
vec2 home(FProj p, uint t, vec2 v)
{
    bool any_herd = (type_word(t, kTypeHoming) & kTypeTargetsShooter) != 0u;
    float best = type_float(t, kTypeDetectDistance);
    best *= best;
    uint target = 0xffffffffu;
    vec2 to = vec2(0.0);
    uint n = target_count();
    for (uint i = 0u; i < n; ++i) {
        Target e = read_target(i);
        if (!e.creature || (!any_herd && float(e.herd) == p.e.w))
            continue;
        vec2 d = e.pos - p.a.xy;
        if (dot(d, d) < best || (dot(d, d) == best && e.slot < target)) {
            best = dot(d, d);
            target = e.slot;
            to = d;
        }
    }
    float speed = length(v);
    if (target == 0xffffffffu || speed == 0.0)
        return v;
    float heading = atan(v.y, v.x);
    float turn = mod(atan(to.y, to.x) - heading + kPi, 2.0 * kPi) - kPi;
    float limit = type_float(t, kTypeMaxTurnRate);
    heading += clamp(turn, -limit, limit);
    return speed * vec2(cos(heading), sin(heading));
}

// The nearest target box the segment p0 .. p0 + d crosses, -1 for none; `at`
// is where along the segment (0 .. 1) it enters the box. Ties go to the lower slot.
int entity_hit(FProj p, uint t1w, vec2 p0, vec2 d, out float at)
{
    bool friendly = (t1w & kTypeFriendlyFire) != 0u || (p.d.z & kFProjFriendlyFire) != 0;
    uint shooter_frames = (t1w >> kTypeShooterFramesShift) & 0xffu;
    bool shooter_safe = shooter_frames == 255u || p.c.z <= float(shooter_frames);
    vec2 inv = vec2(d.x != 0.0 ? 1.0 / d.x : 1e30, d.y != 0.0 ? 1.0 / d.y : 1e30);
    int victim = -1;
    at = 2.0;
    uint n = target_count();
    for (uint i = 0u; i < n; ++i) {
        Target e = read_target(i);
        if ((e.slot == 0u && (t1w & kTypeDontHitPlayer) != 0u) || (float(e.slot + 1u) == p.e.z && shooter_safe))
            continue;
        if (!friendly && float(e.herd) == p.e.w)
            continue;
        vec2 ta = (e.lo - p0) * inv, tb = (e.hi - p0) * inv;
        vec2 near = min(ta, tb), far = max(ta, tb);
        // An axis the segment does not move along: inside the slab or never.
        for (int a = 0; a < 2; ++a)
            if (d[a] == 0.0) {
                bool inside = p0[a] >= e.lo[a] && p0[a] <= e.hi[a];
                near[a] = inside ? -1e30 : 1e30;
                far[a] = inside ? 1e30 : -1e30;
            }
        float enter = max(max(near.x, near.y), 0.0);
        if (enter <= min(min(far.x, far.y), 1.0) && (enter < at || (enter == at && int(e.slot) < victim))) {
            at = enter;
            victim = int(e.slot);
        }
    }
    return victim;
}

uint outcome_word(uint k) { return kWork63StepOutcomes + k * kWork63StepOutcomeWords; }

// The outcome bits of a death: it explodes, spawns its entity, ends its twin.
uint die(inout FProj p, uint t1w, uint t16x, bool by_hit)
{
    uint outcome = kOutDied;
    if ((t1w & kTypeExplodes) != 0u)
        outcome |= kOutExplodes;
    if (by_hit && (t16x & kTypeSpawnEntity) != 0u)
        outcome |= kOutCollisionSpawn;
    if ((p.d.z & (kFProjTwinAsked | kFProjHandedOver)) != 0)
        outcome |= kOutHadTwin;
    p.d.w = 0;
    return outcome;
}

// Steps slot s, the live list's entry k; its outcome goes to work63 for pass 3.
void step_slot(uint k, uint s)
{
    FProj p = fprojs[s];
    uint w = outcome_word(k);
    work63[w + 2u] = floatBitsToUint(p.a.x);
    work63[w + 3u] = floatBitsToUint(p.a.y);
    work63[w + 4u] = uint(p.d.w);
    if ((p.d.z & kFProjKilled) != 0) {
        work63[w] = die(p, 0u, 0u, false);
        fprojs[s].d.w = 0;
        return;
    }
    if ((p.d.z & kFProjHandedOver) != 0) {
        work63[w] = 0u;
        return;
    }
    uint outcome = 0u;
    uint t = type_index(p.d.x);
    uint t1w = type_word(t, kTypeFlags);
    uint t11y = type_word(t, kTypeScripts);
    uint t16x = type_word(t, kTypeMotionFlags);
    if ((t11y & kTypeCpuScripts) != 0u && (p.d.z & kFProjTwinAsked) == 0)
        outcome |= kOutTwinNeeded;

    vec2 v = p.a.zw + vec2(type_float(t, kTypeGravityX), p.b.z);
    v *= max(1.0 - p.b.w, 0.0);
    float terminal = type_float(t, kTypeTerminalVelocity) / 60.0;
    if ((t16x & kTypeTerminal) != 0u && length(v) > terminal)
        v *= terminal / length(v);
    if ((type_word(t, kTypeHoming) & kTypeHomes) != 0u)
        v = home(p, t, v);

    vec2 p0 = p.a.xy;
    vec2 stop = p0 + v;
    int axis = -1;
    bool penetrated = false;
    bool bounces = p.c.w > 0.0 || (t16x & kTypeBounceAlways) != 0u;
    bool hit_world = false;
    if ((t11y & kTypeNoWorldCollision) == 0u) {
        bool penetrates = !bounces && ((t16x & kTypePenetrateWorld) != 0u || type_float(t, kTypeGroundPenetration) > 0.0);
        float durability = float(type_int(t, kTypeGroundPenetrationDurability));
        hit_world = march(p0, v, t1w, penetrates, durability, stop, axis, penetrated);
    }
    if (penetrated)
        v *= clamp(type_float(t, kTypePenetrateSpeed), 0.0, 1.0);
    p.c.z += 1.0;

    bool dies = false, by_hit = false;
    int every = max(int(type_word(t, kTypeDamageEvery) & 0xffffu), 1);
    bool pierces = (t11y & kTypePenetrateEntities) != 0u;
    if ((t11y & kTypeNoEntityCollision) == 0u && (!pierces || int(p.c.z) % every == 0)) {
        float at;
        int victim = entity_hit(p, t1w, p0, stop - p0, at);
        if (victim >= 0) {
            atomicAdd(ents[victim].x.x, int(p.b.x * 1000.0));
            if (v != vec2(0.0)) {
                vec2 push = clamp(type_float(t, kTypeKnockback) * normalize(v), -kKnockbackMax, kKnockbackMax);
                ivec2 knock = ivec2(round(push * kKnockbackUnit));
                atomicAdd(work63[kWork63Knockback + 2u * uint(victim)], uint(knock.x));
                atomicAdd(work63[kWork63Knockback + 2u * uint(victim) + 1u], uint(knock.y));
            }
            outcome |= kOutHit;
            work63[w + 1u] = uint(victim);
            if (!pierces) {
                dies = by_hit = true;
                stop = p0 + (stop - p0) * at;
            }
        }
    }
    bool hit_stop = false;  // stopped by the world: the hit-world trigger is due
    if (!dies && hit_world) {
        if (bounces) {
            v[axis] = -v[axis];
            v *= type_float(t, kTypeBounceEnergy);
            p.c.w = max(p.c.w - 1.0, 0.0);
            if ((t16x & kTypeBounceFx) != 0u)
                outcome |= kOutBounce;
        } else {
            hit_stop = true;
            if ((t1w & kTypeOnCollisionDie) != 0u)
                dies = by_hit = true;
            else
                v = vec2(0.0);
        }
    }
    p.a = vec4(stop, v);
    if (v != vec2(0.0))
        p.e.x = atan(v.y, v.x);
    if (!dies && p.b.y < kProjectileUnlimitedLifetime && p.c.z >= p.b.y)
        dies = true;
    outcome |= fire_triggers(p, hit_stop, dies) << kOutTriggersShift;
    if (dies)
        outcome |= die(p, t1w, t16x, by_hit);
    work63[w] = outcome;
    fprojs[s] = p;
}

// Pass 3. Records of one kind go to consecutive places from the kind's count
// before the pass, in slot order; a reservation of n records is kept when it
// ends within the kind's cap, so the kept ones are a prefix without holes.
// at: events, cell edits, animations, triggers. A counting walk (write
// false) only advances at.
shared uint s_wanted[4 * 64];
shared uint s_kept[4];
uvec4 g_cap, g_floor = uvec4(0u);

bool reserve(inout uvec4 at, uint kind, uint n, out uint first)
{
    first = at[kind];
    at[kind] += n;
    return first >= g_floor[kind] && first + n <= g_cap[kind];
}

void keep(uint kind, uint end) { atomicMax(s_kept[kind], end); }

// Cell-edit record r: lanes x, y, radius, a, then mode, material, rate, b.
void write_edit(uint r, vec4 head, vec4 tail)
{
    uint w = kEditsHeaderWords + r * kEditsRecordWords;
    for (uint l = 0u; l < 4u; ++l) {
        edits[w + kEditX + l] = floatBitsToUint(head[l]);
        edits[w + kEditMode + l] = floatBitsToUint(tail[l]);
    }
}

// The explosion of a dying slot: its blast pair, the entities it loads, its
// animation, and the explosion and the fill of its created cells, reserved together.
void explosion_records(FProj p, uint t, inout uvec4 at, bool write)
{
    uint e;
    if (reserve(at, 0u, 2u, e) && write) {
        xev[e] = vec4(p.a.xy, p.c.x, -1.0);
        xev[e + 1u] = vec4(unpackHalf2x16(type_word(t, kTypePushStrengths)), float(t + 1u), 0.0);
        keep(0u, e + 2u);
    }
    if ((type_word(t, kTypeLoadFlags) & kTypeLoadsEntities) != 0u && reserve(at, 0u, 1u, e) && write) {
        xev[e] = vec4(p.a.xy, kXevLoadedEntities, float(t + 1u));
        keep(0u, e + 1u);
    }
    int anim = type_int(t, kTypeExplosionAnim);
    if (anim >= 0 && reserve(at, 2u, 1u, e) && write)
        write_fx_anim_at(e, p.a.xy, anim, pc.frame);
    if (!(p.c.x > 0.0))
        return;
    int fill = type_int(t, kTypeCreateCell);
    float fill_rate = type_float(t, kTypeCreateCellRate);
    if (!(fill_rate > 0.0))
        fill = -1;
    uint n = fill >= 0 ? 2u : 1u;
    if (!reserve(at, 1u, n, e) || !write)
        return;
    // A float word: stains x 4096 + the largest durability destroyed.
    float durability = mod(type_float(t, kTypeDurability), 4096.0);
    write_edit(e, vec4(p.a.xy, p.c.x, durability), vec4(2.0, 0.0, type_float(t, kTypeRayEnergy), 0.0));
    if (fill >= 0)
        write_edit(e + 1u, vec4(p.a.xy, p.c.x, 0.0), vec4(1.0, float(fill), fill_rate, 0.0));
    keep(1u, e + n);
}

// The owner code of a spawn request from the slot: team, explicit owner, herd, caller flag.
float owner_code(FProj p)
{
    uint code = uint((p.d.z & kFProjTeamMask) >> kFProjTeamShift) | kSpawnOwnerExplicit |
                (uint(p.e.w) & kSpawnOwnerHerdMask) << kSpawnOwnerHerdShift;
    if ((p.d.z & kFProjCallerFlag) != 0)
        code |= kSpawnOwnerCallerFlag;
    return float(code);
}

// The payload row of trigger k into the queue at the slot's position and heading.
void queue_trigger(uint s, FProj p, float serial, uint k, uint i)
{
    ProjectileSpawnRecord rec = spawnRecords[uint(p.d.y) & (kProjectileSpawnRecords - 1u)];
    vec2 heading = p.a.zw != vec2(0.0) ? normalize(p.a.zw) : vec2(cos(p.e.x), sin(p.e.x));
    uint w = trigger_entry(i);
    work63[w + kTriggerEntryKey] = s * 4u + k;
    w += kTriggerEntryRequest;
    work63[w] = floatBitsToUint(p.a.x);
    work63[w + 1u] = floatBitsToUint(p.a.y);
    work63[w + 2u] = floatBitsToUint(heading.x);
    work63[w + 3u] = floatBitsToUint(heading.y);
    work63[w + 4u] = floatBitsToUint(float(rec.triggers[k].w));
    work63[w + 5u] = floatBitsToUint(owner_code(p));
    work63[w + 6u] = floatBitsToUint(float((uint(serial) * 4u + k) & 0xffffffu));
    work63[w + 7u] = floatBitsToUint(1.0 + 2.0 * p.e.z);
}

// The records of the live list's entry k, in the order the step made them.
void slot_records(uint k, inout uvec4 at, bool write)
{
    uint w = outcome_word(k);
    uint outcome = work63[w];
    if (outcome == 0u)
        return;
    uint s = work63[kWork63LiveSlots + 4u + k];
    FProj p = fprojs[s];
    float serial = float(work63[w + 4u]);
    uint t = type_index(p.d.x);
    uint e;
    bool asked = false;
    if ((outcome & kOutTwinNeeded) != 0u && reserve(at, 0u, 2u, e)) {
        asked = true;
        if (write) {
            xev[e] = vec4(uintBitsToFloat(work63[w + 2u]), uintBitsToFloat(work63[w + 3u]), kXevTwinNeeded, float(s));
            xev[e + 1u] = vec4(serial, float(t), p.e.z, p.e.y);
            fprojs[s].d.z = p.d.z | kFProjTwinAsked;
            keep(0u, e + 2u);
        }
    }
    if ((outcome & kOutHit) != 0u && reserve(at, 0u, 1u, e) && write) {
        xev[e] = vec4(float(work63[w + 1u]), p.e.z, kXevHitCreature, float(t + 1u));
        keep(0u, e + 1u);
    }
    if ((outcome & kOutBounce) != 0u && reserve(at, 0u, 1u, e) && write) {
        xev[e] = vec4(p.a.xy, kXevBounce, float(s));
        keep(0u, e + 1u);
    }
    for (uint j = 0u; j < kSpawnTriggersMax; ++j)
        if ((outcome & (1u << (kOutTriggersShift + j))) != 0u && reserve(at, 3u, 1u, e) && write) {
            queue_trigger(s, p, serial, j, e);
            keep(3u, e + 1u);
        }
    if ((outcome & kOutExplodes) != 0u)
        explosion_records(p, t, at, write);
    if ((outcome & kOutCollisionSpawn) != 0u && reserve(at, 0u, 1u, e) && write) {
        xev[e] = vec4(p.a.xy, kXevCollisionSpawn, float(t));
        keep(0u, e + 1u);
    }
    if ((outcome & kOutDied) != 0u && ((outcome & kOutHadTwin) != 0u || asked) && reserve(at, 0u, 2u, e) && write) {
        xev[e] = vec4(p.a.xy, kXevTwinEnded, float(s));
        xev[e + 1u] = vec4(serial, 0.0, 0.0, 0.0);
        keep(0u, e + 2u);
    }
}

// Adds the tick's knockback sums to the slots' ex11.yz and clears them.
void apply_knockback()
{
    uint n = target_count();
    for (uint i = gl_LocalInvocationIndex; i < n; i += 64u) {
        uint slot = read_target(i).slot;
        uint w = kWork63Knockback + 2u * slot;
        if (slot >= kEntitySlots || (work63[w] | work63[w + 1u]) == 0u)
            continue;
        ents[slot].ex11.yz += vec2(ivec2(work63[w], work63[w + 1u])) / kKnockbackUnit;
        work63[w] = work63[w + 1u] = 0u;
    }
}

// Each lane walks a run of the live list; the runs before it give where its
// records start.
void write_records()
{
    uint lane = in_lane_order(gl_LocalInvocationIndex, 64u);
    uint n = min(work63[kWork63LiveSlots], kProjectileSlots);
    uint run = (n + 63u) / 64u;
    uint first = min(lane * run, n), last = min(first + run, n);
    uvec4 base = uvec4(xevCount, edits[0], fxCtl[kFxAnimCountWord], work63[kWork63Triggers]);
    g_cap = uvec4(kProjectileEventsMax, kEditsMaxRecords, 0xffffffffu, kWork63TriggersMax);
    uvec4 at = uvec4(0u);
    for (uint k = first; k < last; ++k)
        slot_records(k, at, false);
    for (uint kind = 0u; kind < 4u; ++kind)
        s_wanted[kind * 64u + lane] = at[kind];
    if (gl_LocalInvocationIndex == 0u)
        for (uint kind = 0u; kind < 4u; ++kind)
            s_kept[kind] = min(base[kind], g_cap[kind]);
    barrier();
    uvec4 total = uvec4(0u);
    at = base;
    for (uint j = 0u; j < 64u; ++j)
        for (uint kind = 0u; kind < 4u; ++kind) {
            uint wanted = s_wanted[kind * 64u + j];
            total[kind] += wanted;
            if (j < lane)
                at[kind] += wanted;
        }
    // The animation ring keeps the last kFxAnimInstances of the tick.
    g_floor.z = base.z + total.z > kFxAnimInstances ? base.z + total.z - kFxAnimInstances : 0u;
    for (uint k = first; k < last; ++k)
        slot_records(k, at, true);
    memoryBarrierBuffer();
    barrier();
    if (gl_LocalInvocationIndex == 0u) {
        xevCount = s_kept[0];
        edits[0] = s_kept[1];
        fxCtl[kFxAnimCountWord] = base.z + total.z;
        work63[kWork63Triggers] = s_kept[3];
        // The slots are gathered again next tick; their explosions drawn now.
        write_group_counts(fx_gate(kFxGateGather, true), 1u);
        write_group_counts(fx_gate(kFxGateAnims, false), kFxAnimGroups);
        if (s_kept[3] != 0u)
            write_group_counts(fx_gate(kFxGateSpawn, true), 1u);
    }
}

void main()
{
    if (pc.pass_ == 1)
        return;
    if (pc.pass_ == 2) {
        if (gl_LocalInvocationIndex == 0u)
            work63[kWork63Triggers] = 0u;
        gather_targets();
        gather_live_slots();
        return;
    }
    if (pc.pass_ == 3) {
        write_records();
        apply_knockback();
        return;
    }
    // A loop over the gathered count, not a test per slot: lavapipe skips a
    // loop no lane of the group enters, where it would run every instruction
    // of an untaken branch.
    uint n = min(work63[kWork63LiveSlots], kProjectileSlots);
    for (uint i = gl_GlobalInvocationID.x; i < n; i += kProjectileSlots) {
        uint k = in_lane_order(i, n);
        step_slot(k, work63[kWork63LiveSlots + 4u + k]);
    }
}

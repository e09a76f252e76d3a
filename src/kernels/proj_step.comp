#version 450
// Kernel "proj_step": advances the projectile slots, one lane per slot (pass_
// 0, 512 groups of 64). pass_ 2 (one group, before it on ticks) clears the
// trigger queue proj_spawn has just taken and gathers the entity slots that
// can be hit (projectile_targets.glsl); pass_ 1 (paused) does nothing.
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
#include "projectile_type.glsl"
#include "projectile_private.glsl"
#include "fx_anim_instances.glsl"

KR_RECORD_GROUP

const uint kMarchCellsMax = 256u;
const uint kTriggerTimer = 1u;
const uint kTriggerHitWorld = 2u;
const uint kTriggerDeath = 3u;
const float kPi = 3.14159265;
const float kWallGap = 0.01;  // how far before a stopping cell's edge the projectile stays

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

// Events: n consecutive records, or false when fewer than n are left; a
// refused reservation gives its records back, so the count never passes 512.
bool reserve_events(uint n, out uint first)
{
    first = atomicAdd(xevCount, n);
    if (first + n <= kProjectileEventsMax)
        return true;
    atomicMin(xevCount, first);
    return false;
}

void raise_event(vec4 v)
{
    uint e;
    if (reserve_events(1u, e))
        xev[e] = v;
}

bool raise_pair(vec4 first, vec4 second)
{
    uint e;
    if (!reserve_events(2u, e))
        return false;
    xev[e] = first;
    xev[e + 1u] = second;
    return true;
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

// Each trigger of the slot's spawn record fires once: a timer when its
// frames have passed, the others when the projectile hit the world or dies
// this tick. Its payload row goes to the queue at the slot's position and
// heading. One call per step, so the step holds this code once.
void fire_triggers(uint s, inout FProj p, bool hit_world, bool dies)
{
    ProjectileSpawnRecord rec = spawnRecords[uint(p.d.y) & (kProjectileSpawnRecords - 1u)];
    uint count = min(uint(max(rec.trigger_count, 0)), kSpawnTriggersMax);
    for (uint k = 0u; k < count; ++k) {
        ivec4 tr = rec.triggers[k];
        int bit = kFProjTriggerFired << k;
        bool due = uint(tr.x) == kTriggerTimer ? p.c.z >= float(tr.y)
                                               : (uint(tr.x) == kTriggerHitWorld && hit_world) ||
                                                     (uint(tr.x) == kTriggerDeath && dies);
        if (!due || (p.d.z & bit) != 0)
            continue;
        p.d.z |= bit;
        if (tr.w < 0)
            continue;
        uint i = atomicAdd(work63[kWork63Triggers], 1u);
        if (i >= kWork63TriggersMax)
            continue;
        vec2 heading = p.a.zw != vec2(0.0) ? normalize(p.a.zw) : vec2(cos(p.e.x), sin(p.e.x));
        uint w = trigger_entry(i);
        work63[w + kTriggerEntryKey] = s * 4u + k;
        w += kTriggerEntryRequest;
        work63[w] = floatBitsToUint(p.a.x);
        work63[w + 1u] = floatBitsToUint(p.a.y);
        work63[w + 2u] = floatBitsToUint(heading.x);
        work63[w + 3u] = floatBitsToUint(heading.y);
        work63[w + 4u] = floatBitsToUint(float(tr.w));
        work63[w + 5u] = floatBitsToUint(owner_code(p));
        work63[w + 6u] = floatBitsToUint(float((uint(p.d.w) * 4u + k) & 0xffffffu));
        work63[w + 7u] = floatBitsToUint(1.0 + 2.0 * p.e.z);
    }
}

shared uint s_live_end;

// Every slot in use below the slots' end, into the live list that pass 0
// steps, and pass 0's group count for its indirect dispatch; the end comes
// down to one past the highest live slot.
void gather_live_slots()
{
    uint end = min(fcnt[kFcntSlotsEnd], kProjectileSlots);
    if (gl_LocalInvocationIndex == 0u) {
        work63[kWork63LiveSlots] = 0u;
        s_live_end = 0u;
    }
    memoryBarrierBuffer();
    barrier();
    for (uint s = gl_LocalInvocationIndex; s < end; s += 64u)
        if (fprojs[s].d.w != 0) {
            work63[kWork63LiveSlots + 4u + atomicAdd(work63[kWork63LiveSlots], 1u)] = s;
            atomicMax(s_live_end, s + 1u);
        }
    memoryBarrierBuffer();
    barrier();
    if (gl_LocalInvocationIndex == 0u) {
        uint n = work63[kWork63LiveSlots];
        work63[kWork63StepGroups] = (n + 63u) / 64u;
        work63[kWork63StepGroups + 1u] = 1u;
        work63[kWork63StepGroups + 2u] = 1u;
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
    for (uint k = gl_LocalInvocationIndex; k < n; k += 64u) {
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

void end_twin(uint s, FProj p)
{
    if ((p.d.z & (kFProjTwinAsked | kFProjHandedOver)) != 0)
        raise_pair(vec4(p.a.xy, kXevTwinEnded, float(s)), vec4(float(p.d.w), 0.0, 0.0, 0.0));
}

// Cell-edit record r: lanes x, y, radius, a, then mode, material, rate, b.
void write_edit(uint r, vec4 head, vec4 tail)
{
    uint w = kEditsHeaderWords + r * kEditsRecordWords;
    for (uint l = 0u; l < 4u; ++l) {
        edits[w + kEditX + l] = floatBitsToUint(head[l]);
        edits[w + kEditMode + l] = floatBitsToUint(tail[l]);
    }
}

void explode(FProj p, uint t)
{
    raise_pair(vec4(p.a.xy, p.c.x, -1.0), vec4(unpackHalf2x16(type_word(t, kTypePushStrengths)), float(t + 1u), 0.0));
    if ((type_word(t, kTypeLoadFlags) & kTypeLoadsEntities) != 0u)
        raise_event(vec4(p.a.xy, kXevLoadedEntities, float(t + 1u)));
    int anim = type_int(t, kTypeExplosionAnim);
    if (anim >= 0)
        write_fx_anim(p.a.xy, anim, pc.frame);
    if (!(p.c.x > 0.0))
        return;
    // The explosion and the fill of its created cells, reserved together; a
    // refused reservation gives its records back, so the count stops at 256.
    int fill = type_int(t, kTypeCreateCell);
    float fill_rate = type_float(t, kTypeCreateCellRate);
    if (!(fill_rate > 0.0))
        fill = -1;
    uint n = fill >= 0 ? 2u : 1u;
    uint r = atomicAdd(edits[0], n);
    if (r + n > kEditsMaxRecords) {
        atomicMin(edits[0], r);
        return;
    }
    vec2 at = p.a.xy;
    // A float word: stains x 4096 + the largest durability destroyed.
    float durability = mod(type_float(t, kTypeDurability), 4096.0);
    write_edit(r, vec4(at, p.c.x, durability), vec4(2.0, 0.0, type_float(t, kTypeRayEnergy), 0.0));
    if (fill >= 0)
        write_edit(r + 1u, vec4(at, p.c.x, 0.0), vec4(1.0, float(fill), fill_rate, 0.0));
}

void die(uint s, inout FProj p, uint t, uint t1w, uint t16x, bool by_hit)
{
    if ((t1w & kTypeExplodes) != 0u)
        explode(p, t);
    if (by_hit && (t16x & kTypeSpawnEntity) != 0u)
        raise_event(vec4(p.a.xy, kXevCollisionSpawn, float(t)));
    end_twin(s, p);
    p.d.w = 0;
}

void step_slot(uint s)
{
    FProj p = fprojs[s];
    if ((p.d.z & kFProjKilled) != 0) {
        end_twin(s, p);
        fprojs[s].d.w = 0;
        return;
    }
    if ((p.d.z & kFProjHandedOver) != 0)
        return;
    uint t = type_index(p.d.x);
    uint t1w = type_word(t, kTypeFlags);
    uint t11y = type_word(t, kTypeScripts);
    uint t16x = type_word(t, kTypeMotionFlags);
    if ((t11y & kTypeCpuScripts) != 0u && (p.d.z & kFProjTwinAsked) == 0 &&
        raise_pair(vec4(p.a.xy, kXevTwinNeeded, float(s)), vec4(float(p.d.w), float(t), p.e.z, p.e.y)))
        p.d.z |= kFProjTwinAsked;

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
            if (v != vec2(0.0))
                ents[victim].ex11.yz += type_float(t, kTypeKnockback) * normalize(v);
            raise_event(vec4(float(victim), p.e.z, kXevHitCreature, float(t + 1u)));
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
                raise_event(vec4(stop, kXevBounce, float(s)));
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
    fire_triggers(s, p, hit_stop, dies);
    if (dies)
        die(s, p, t, t1w, t16x, by_hit);
    fprojs[s] = p;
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
    // A loop over the gathered count, not a test per slot: lavapipe skips a
    // loop no lane of the group enters, where it would run every instruction
    // of an untaken branch.
    uint n = min(work63[kWork63LiveSlots], kProjectileSlots);
    for (uint k = gl_GlobalInvocationID.x; k < n; k += kProjectileSlots)
        step_slot(work63[kWork63LiveSlots + 4u + k]);
}

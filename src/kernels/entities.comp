#version 450
// Kernel "entities": one invocation per slot moves its own record for one
// tick. Pending damage goes into the hit points and the hit word; after the
// move a creature or prop at or below 0 hp is marked dead, and the player's
// fatal hit is held, undone or ends at the spawn point. Knock-back, gravity,
// buoyancy and the player's input go into the velocity; the collision box
// then moves through the window's cells, stopped by solid and powder cells
// and climbing steps of up to hp.w cells. Each invocation writes only its own
// record (and slot 0 the player's words of the control block) and reads
// cells that nothing writes during the pass, so no result depends on timing.
// A creature from slot 1 on moves by its steering lane ex15 (point, mode,
// flags) as the host's creature AI set it; a special record (flag 1024: worm
// heads, bosses, ghosts, passive hitboxes) takes its damage but is moved by
// the host alone. The second pass gives the creatures the host does not steer
// their attacks on the player (creature_attacks.glsl).
#include "common.glsl"
#include "pc.glsl"
#include "pass_variant.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/ents.glsl"
#include "bind/ctrl.glsl"
#include "bind/entAux.glsl"
#include "bind/entConst.glsl"
#include "bind/entInst.glsl"
#include "bind/bodyCells.glsl"
#include "bind/fxXev.glsl"
#include "bind/hitLiquid.glsl"
#include "bind/matTables.glsl"
#include "ctrl_record.glsl"
#include "entity_table.glsl"
#include "entity_const_table.glsl"
#include "entity_box.glsl"
#include "lane_order.glsl"
#include "creature_attacks.glsl"

KR_RECORD_GROUP

// Greatest move per tick on either axis, in cells: bounds the cell steps.
const float kMaxMove = 16.0;

struct Input {
    float move_x;  // -1, 0 or 1
    bool up;
    bool down;
};

bool row_blocked(int y, int x0, int x1)
{
    for (int x = x0; x < x1; ++x)
        if (ent_class_blocks(class_at(ivec2(x, y))))
            return true;
    return false;
}

bool column_blocked(int x, int y0, int y1)
{
    for (int y = y0; y < y1; ++y)
        if (ent_class_blocks(class_at(ivec2(x, y))))
            return true;
    return false;
}

// The height up to `climb` cells by which the box can rise and take the new
// column `col`: head room above the box over [x0, x1) and the column free at
// the raised rows. 0 when no height fits.
int climb_height(CellRect r, int col, int x0, int x1, int climb)
{
    for (int k = 1; k <= climb; ++k) {
        if (row_blocked(r.lo.y - k, x0, x1))
            return 0;
        if (!column_blocked(col, r.lo.y - k, r.hi.y - k))
            return k;
    }
    return 0;
}

// The column (or row) that a step from cells [lo, hi) to [to_lo, to_hi)
// enters; false when it enters none. A step is at most one cell, so it
// enters one at most.
bool entered(int lo, int hi, int to_lo, int to_hi, out int line)
{
    line = to_hi > hi ? to_hi - 1 : to_lo;
    return to_hi > hi || to_lo < lo;
}

// Steps of at most one cell for a move of d cells.
int step_count(float d) { return min(int(ceil(abs(d))), int(kMaxMove)); }

// Moves p.x by dx step by step; stops at the first column the box can
// neither take nor climb onto. False when it was stopped.
bool move_x(inout vec2 p, vec4 box, float dx, int climb)
{
    int n = step_count(dx);
    for (int i = 0; i < n; ++i) {
        vec2 q = vec2(p.x + dx / float(n), p.y);
        CellRect r = box_cells(p, box), to = box_cells(q, box);
        int col;
        if (entered(r.lo.x, r.hi.x, to.lo.x, to.hi.x, col) && column_blocked(col, r.lo.y, r.hi.y)) {
            int k = climb_height(r, col, min(r.lo.x, to.lo.x), max(r.hi.x, to.hi.x), climb);
            if (k == 0)
                return false;
            q.y -= float(k);
        }
        p = q;
    }
    return true;
}

// Moves p.y by dy the same way, without climbing.
bool move_y(inout vec2 p, vec4 box, float dy)
{
    int n = step_count(dy);
    for (int i = 0; i < n; ++i) {
        vec2 q = vec2(p.x, p.y + dy / float(n));
        CellRect r = box_cells(p, box), to = box_cells(q, box);
        int row;
        if (entered(r.lo.y, r.hi.y, to.lo.y, to.hi.y, row) && row_blocked(row, r.lo.x, r.hi.x))
            return false;
        p = q;
    }
    return true;
}

// Velocity x towards target by at most acc.
float approach(float v, float target, float acc) { return v + clamp(target - v, -acc, acc); }

// A creature's velocity by its steering lane (point, mode, flags) for one
// tick; false when it does not fall. Mode 1 moves towards the point, modes 0
// and 2 stop a walker and hold a flyer where it is. A walker in a jump or a
// dash (flags 2, 8) keeps the host's take-off velocity until it lands; a
// flyer flies at its flying speeds (ex17, ex18) without gravity and falls
// with the landing flag 16; a fish (flag 4) swims towards the point at its
// walking speed while it is in a liquid.
bool steer_creature(uint s, ivec4 st, vec4 mv, vec2 acc, bool grounded, inout vec4 a)
{
    vec4 lane = ents[s].ex15;
    int mode = int(lane.z);
    int flags = int(lane.w);
    vec2 d = lane.xy - a.xy;
    bool towards = mode == 1;
    bool flyer = (st.w & kEntCanFly) != 0 || (flags & kSteerFlying) != 0;
    if ((flags & kSteerFish) != 0 && class_at(window_of(a.xy)) == kEntClassLiquid) {
        vec2 v = towards && length(d) >= 1.0 ? normalize(d) * mv.x : vec2(0.0);
        a.z = approach(a.z, v.x, acc.x);
        a.w = approach(a.w, v.y, acc.x);
        return false;
    }
    if (flyer) {
        if ((flags & kSteerDash) != 0)
            return false;
        vec4 ex17 = ents[s].ex17;
        vec4 ex18 = ents[s].ex18;
        bool lands = (flags & kSteerLandingFlyer) != 0;
        if (!towards) {
            a.z = approach(a.z, 0.0, grounded ? acc.x : acc.y);
            if (!lands)
                a.w = approach(a.w, 0.0, acc.y);
            return lands;
        }
        // Flying speeds per tick: across ex18.x, up ex17.z and down ex17.w,
        // each the across speed when the data gives none; the speed changes
        // by fly_speed_change_spd (ex17.y, per second) each tick.
        float across = abs(ex18.x);
        float up = ex17.z > 0.0 ? ex17.z : across;
        float down = ex17.w > 0.0 ? ex17.w : across;
        float change = max(ex17.y, 0.0) / 60.0;
        vec2 v = vec2(abs(d.x) < 1.0 ? 0.0 : clamp(d.x, -across, across),
                      abs(d.y) < 1.0 ? 0.0 : clamp(d.y, -up, down));
        a.z = approach(a.z, v.x, change);
        if (!lands)
            a.w = approach(a.w, v.y, change * max(ex18.y, 0.0));
        return lands;
    }
    bool jumping = (flags & (kSteerInJump | kSteerDash)) != 0 && (!grounded || a.w < 0.0);
    if (!jumping) {
        float target = towards && abs(d.x) >= 1.0 ? sign(d.x) * mv.x : 0.0;
        a.z = approach(a.z, target, grounded ? acc.x : acc.y);
    }
    return true;
}

// The tick's pending damage (thousandths): into the hit points, or for a slot
// whose hit points live on the host into its wrapping counter ex14.w, which the
// host reads as differences modulo 2^32. The tick's damage types (ex3.z) and a
// hit counter + 1 (bits 8-27) become the hit word ex3.w, and ex3.z is cleared.
// hp.y keeps the hit points from before the damage.
void take_pending_damage(uint s, int pending, inout vec4 hp)
{
    hp.y = hp.x;
    if ((ents[s].ex8.x & kEntStateHostHp) != 0)
        ents[s].ex14.w = uintBitsToFloat(floatBitsToUint(ents[s].ex14.w) + uint(pending));
    else
        hp.x -= float(pending) * 0.001;
    ents[s].hp.xy = hp.xy;
    ents[s].x.x = 0;
    uvec2 hits = uvec2(ents[s].ex3.zw);
    uint count = ((hits.y >> 8) + 1u) & 0xFFFFFu;
    ents[s].ex3.zw = ivec2(0, int((hits.x & 0xFu) | (count << 8)));
}

// A creature or a destructible prop at or below 0 hp is dead.
bool dies(int kind, float hp)
{
    bool mortal = kind == kEntWalker || kind == kEntFlyer || kind == kEntBody;
    return mortal && hp < kEntIndestructibleHp && hp <= 0.0;
}

// The player at or below 0 hp: a saving grace holds it at 1 hp when it had
// more than 1 before the hit, else an extra life restores its full hp, else
// it is put back at its spawn point at rest with full hp. Each counts in its
// word of the control block.
void survive_fatal_hit(inout vec4 a, inout vec4 hp)
{
    int bits = ents[0].ex8.x;
    float full = float(ents[0].aux.x) * 0.001;
    if ((bits & kEntStateSavingGrace) != 0 && hp.y > 1.0) {
        hp.x = 1.0;
        ctrl[kCtrlSavingGraces] = ctrl[kCtrlSavingGraces] + 1u;
    } else if ((bits & kEntStateRespawn) != 0) {
        hp.x = full;
        ctrl[kCtrlExtraLives] = ctrl[kCtrlExtraLives] + 1u;
    } else {
        a = vec4(vec2(ents[0].x.zw), 0.0, 0.0);
        hp.x = full;
        ents[0].a = a;
        ctrl[kCtrlPlayerDeaths] = floatBitsToUint(uintBitsToFloat(ctrl[kCtrlPlayerDeaths]) + 1.0);
    }
    ents[0].hp.x = hp.x;
}

void main()
{
    if (kernel_pass() == kEntitiesAttackPass) {
        creature_attacks();
        return;
    }
    uint s = gl_GlobalInvocationID.x;
    if (s >= min(ctrl[kCtrlEntitySlots], kEntitySlots))
        return;
    ivec4 st = ents[s].st;
    if ((st.w & (kEntFreed | kEntNotSelfMoving)) != 0)
        return;

    vec4 a = ents[s].a;
    vec4 hp = ents[s].hp;
    ivec4 xw = ents[s].x;
    bool player = s == 0u && ctrl[kCtrlPlayerPresent] == 1u;
    if (xw.x != 0)
        take_pending_damage(s, xw.x, hp);
    bool moves = st.x >= kEntWalker && st.x <= kEntBody && (st.w & kEntSpecial) == 0 && in_window(window_of(a.xy));
    bool creature = s > 0u && (st.x == kEntWalker || st.x == kEntFlyer);
    if (moves) {
        vec4 box = ents[s].box;
        vec4 mv = ents[s].mv;
        vec4 ex5 = ents[s].ex5;
        vec2 knock = ents[s].ex11.yz;
        if (knock != vec2(0.0)) {
            a.zw += knock;
            ents[s].ex11.yz = vec2(0.0);
        }
        Input pad;
        pad.move_x = player ? clamp(float(int(ctrl[kCtrlMoveX])), -1.0, 1.0) : 0.0;
        pad.up = player && ctrl[kCtrlUp] != 0u;
        pad.down = player && ctrl[kCtrlDown] != 0u;
        bool grounded = (st.w & kEntGrounded) != 0;
        bool falls = (st.w & kEntCanFly) == 0 || player;
        float g = mv.w * uintBitsToFloat(ctrl[kCtrlGravityScale]);

        // Ground and air accelerations (ex16) bring creatures to the speed
        // they walk at (0 without input) and hold a flyer's height; bodies
        // slow down by air friction and, on the ground, by the ground's.
        vec2 acc = ents[s].ex16.xy * mv.x;
        if (st.x == kEntBody) {
            if (grounded)
                a.z = approach(a.z, 0.0, acc.x);
            else
                a.zw *= 1.0 - ex5.x;
        } else if (creature) {
            falls = steer_creature(s, st, mv, acc, grounded, a);
            if (int(ents[s].ex15.z) != 0 && abs(a.z) > 0.05)
                st.y = a.z > 0.0 ? 1 : -1;
        } else {
            a.z = approach(a.z, pad.move_x * mv.x, grounded ? acc.x : acc.y);
            if (!falls)
                a.w = approach(a.w, 0.0, acc.y);
        }
        if (pad.move_x != 0.0)
            st.y = int(pad.move_x);

        if (player) {
            // Jump from the ground; in the air, up levitates while the flight
            // budget (x.y, 1/64 ticks) lasts; the ground recharges it.
            float budget_max = ents[s].ex2.x * 64.0;
            if (pad.up && grounded)
                a.w = mv.z;
            else if (pad.up && xw.y > 0) {
                a.w = max(a.w - 2.0 * g, mv.z * 0.5);
                xw.y = max(xw.y - 64, 0);
            }
            if (grounded)
                xw.y = min(xw.y + int(ents[s].ex2.y * 64.0), int(budget_max));
            ents[s].x.y = xw.y;
            ctrl[kCtrlPlayerFlight] = floatBitsToUint(budget_max > 0.0 ? float(xw.y) / budget_max : 0.0);
        }

        if (falls)
            a.w += g;
        st.w &= ~kEntInLiquid;
        if ((st.w & kEntSwims) != 0) {
            // Buoyancy while the check point (ex.w above the position) is in
            // a liquid: idle, swimming up or swimming down.
            vec4 ex6 = ents[s].ex6;
            ivec2 probe = window_of(a.xy + vec2(0.0, ents[s].ex.w));
            if (class_at(probe) == kEntClassLiquid) {
                float coeff = pad.up ? ex5.y : pad.down ? ex6.x : ex5.x;
                a.w -= coeff * g;
                a.zw *= vec2(ex5.z * ex5.w, ex5.z);
                st.w |= kEntInLiquid;
                ex6.y = 0.0;
            } else {
                ex6.y = min(ex6.y + 1.0, 1e6);
            }
            ents[s].ex6.y = ex6.y;
        }
        a.w = min(a.w, hp.z);
        a.zw = clamp(a.zw, vec2(-kMaxMove), vec2(kMaxMove));

        vec2 p = a.xy;
        int climb = st.x == kEntBody || !grounded ? 0 : int(hp.w);
        if (!move_x(p, box, a.z, climb))
            a.z = 0.0;
        if (!move_y(p, box, a.w))
            a.w = 0.0;
        CellRect r = box_cells(p, box);
        grounded = row_blocked(r.hi.y, r.lo.x, r.hi.x);
        if (grounded)
            a.w = min(a.w, 0.0);
        st.w = grounded ? (st.w | kEntGrounded) : (st.w & ~kEntGrounded);
        a.xy = p;
        ents[s].a = a;
        ents[s].st.yw = st.yw;
    }
    float reported_hp = hp.x;
    if (player && hp.x <= 0.0)
        survive_fatal_hit(a, hp);
    else if (s > 0u && dies(st.x, hp.x))
        ents[s].st.w = ents[s].st.w | kEntFreed;
    if (player) {
        ctrl[kCtrlPlayerX] = floatBitsToUint(a.x);
        ctrl[kCtrlPlayerY] = floatBitsToUint(a.y);
        ctrl[kCtrlPlayerHp] = floatBitsToUint(reported_hp);
        ctrl[kCtrlPlayerFacing] = floatBitsToUint(float(st.y));
    }
}

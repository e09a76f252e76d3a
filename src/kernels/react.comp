#version 450
// Kernel "react": one of six phases of pair work per speed step. A phase tiles
// the window into 2 x 2 blocks and one invocation owns a whole block, so no
// cell takes part in two pairs of one phase and every read and write of the
// pass stays inside the owner's block.
//
//   phases 0, 1  horizontal pairs, the block's x offset = phase and 1; its y
//                offset alternates with the frame. The top pair goes first,
//                with the bottom row as its third cells, then the bottom pair.
//   phases 2, 3  vertical pairs, the same turned by 90 degrees.
//   phases 4, 5  both diagonals of the block; the offsets of the two phases
//                and two frames in turn cover the four block positions.
//
// A pair first looks for a compiled reaction of its two materials (fast ones
// before normal ones); when none fires, fire and heat pass between the two.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/cellsExt.glsl"
#include "bind/reactIndex.glsl"
#include "bind/reactRecords.glsl"
#include "bind/matTables.glsl"
#include "bind/ctrl.glsl"
#include "cell_state.glsl"
#include "fire_rules.glsl"
#include "reaction_blobs.glsl"

// The pass is dispatched with the window's group count, but a phase has a
// quarter as many blocks as cells: groups of 4 x 4 give every invocation a
// block of its own. Groups of 8 x 8 with three of four of them idle cost a CPU
// driver as much as busy ones, as it runs an invocation's every branch, even
// an early return.
layout(local_size_x = 4, local_size_y = 4, local_size_z = 1) in;

// Reaction spawn requests the host turns into entities next frame: the count at
// byte 4256 of the control block, then 64 records (x, y, entity file + 1, 0).
const uint kSpawnCountWord = 1064u;
const uint kSpawnFirstWord = 1068u;
const uint kSpawnMax = 64u;

// Direction codes of the table: where the second cell lies from the first.
const uint kDirAny = 0u;
const uint kDirTop = 1u;
const uint kDirBottom = 2u;
const uint kDirLeft = 3u;
const uint kDirRight = 4u;

// Rolls are drawn from the deciding cell's position with an event number, so
// each kind of decision has a stream of its own.
const int kRollReaction = 0x100;
const int kRollSmoke = 0x400;
const int kRollFlame = 0x401;
const int kRollMelt = 0x402;
const int kRollFreeze = 0x403;

// The block's cells in pair order: slots 0 and 1 are the phase's first pair,
// 2 and 3 its second, whatever the pairs' direction.
uvec2 at[4];     // window positions of the slots
uint cl[4];      // their cells
uvec2 el[4];     // their ext words
bool dirty[4];

uvec2 pos_of(uint k) { return at[k]; }
uint mat_of(uint k) { return cell_material(cl[k]); }

uint roll(uint k, int event)
{
    return cell_hash(pos_of(k), pc.frame, pc.pass_ * 0x1000 + event, pc.seed);
}

// Puts a new material into a block cell; its lifetime, fire and heat start over.
void put_material(uint k, uint m)
{
    if (m == mat_of(k))
        return;
    cl[k] = cell_make(m, cell_shade(cl[k]));
    el[k] = uvec2(0u);
    dirty[k] = true;
}

void request_spawn(uint k, uint entity)
{
    uint slot = atomicAdd(ctrl[kSpawnCountWord], 1u);
    if (slot >= kSpawnMax)
        return;
    uint w = kSpawnFirstWord + 4u * slot;
    ctrl[w] = uint(pc.view_x + int(pos_of(k).x));
    ctrl[w + 1u] = uint(pc.view_y + int(pos_of(k).y));
    ctrl[w + 2u] = entity;
    ctrl[w + 3u] = 0u;
}

// A blob around block cell k, when its entry gives it a radius or the
// lonely-pixel rule and it has an output.
void blob_from(uint k, uint made, uint was, uint radius, bool restricted, uint w3)
{
    bool lonely = (w3 & (1u << 19)) != 0u;
    if (made != 0xFFFFu && (radius != 0u || lonely))
        request_blob(pos_of(k).y * kGridW + pos_of(k).x, made, was, radius, restricted, lonely);
}

// The third cell of an entry among the block's two spare cells, or 4 for none.
uint third_cell(uint want, uint t0, uint t1)
{
    if (mat_of(t0) == want)
        return t0;
    if (mat_of(t1) == want)
        return t1;
    return 4u;
}

// Where the entries of the pair of materials (ma, mb) lie in one region of
// the lookup: first entry << 8 | count, 0 for none.
uint region_entries(uint region, uint ma, uint mb, uint n)
{
    if (ma >= n || mb >= n || reactIndex[region + n * n + ma] == 0u)
        return 0u;
    return reactIndex[region + ma * n + mb];
}

// Tries the entries of the pair (a, b), the fast region's before the normal
// region's; true when one fired. Both regions share one loop because a CPU
// driver runs a loop's body at least once, even when no invocation enters it.
bool try_reactions(uint a, uint b, uint dir, uint t0, uint t1)
{
    uint n = material_count();
    uint ma = mat_of(a), mb = mat_of(b);
    uint fast = region_entries(n * (n + 1u), ma, mb, n);
    uint normal = region_entries(0u, ma, mb, n);
    uint fast_count = fast & 0xFFu;
    uint total = fast_count + (normal & 0xFFu);
    for (uint k = 0u; k < total; ++k) {
        bool in_fast = k < fast_count;
        uint e = in_fast ? k : k - fast_count;
        uint base = (((in_fast ? fast : normal) >> 8) + e) * 5u;
        uint w1 = reactRecords[base + 1u];
        uint chance = w1 & 0xFFFFu;
        uint want_dir = w1 >> 16;
        if (want_dir != kDirAny && want_dir != dir)
            continue;
        // The required lifetime holds back a reaction until the first cell's
        // lifetime has run down to it.
        uint need_life = reactRecords[base + 3u] >> 20;
        uint life = ext_lifetime(el[a]);
        if (need_life != 0u && (life == 0u || life > need_life))
            continue;
        uint w2 = reactRecords[base + 2u];
        uint third = 4u;
        if ((w2 & 0xFFFFu) != 0xFFFFu) {
            third = third_cell(w2 & 0xFFFFu, t0, t1);
            if (third == 4u)
                continue;
        }
        // Chance in hundredths of a percent per pair and speed step.
        if (roll(a, kRollReaction + int(e) + int(in_fast) * 0x80) % 10000u >= chance)
            continue;
        uint w0 = reactRecords[base];
        if ((w0 & 0xFFFFu) != 0xFFFFu)
            put_material(a, w0 & 0xFFFFu);
        if ((w0 >> 16) != 0xFFFFu)
            put_material(b, w0 >> 16);
        uint w3 = reactRecords[base + 3u];
        if ((w3 & 0x8FFFFu) != 0u) {
            blob_from(a, w0 & 0xFFFFu, ma, w3 & 0xFFu, (w3 & (1u << 16)) != 0u, w3);
            blob_from(b, w0 >> 16, mb, (w3 >> 8) & 0xFFu, (w3 & (1u << 17)) != 0u, w3);
        }
        // Naming the spare cell instead of indexing by third keeps every index
        // into the block arrays constant, so a driver can hold them in registers.
        if (third != 4u && (w2 >> 16) != 0xFFFFu) {
            if (third == t0)
                put_material(t0, w2 >> 16);
            else
                put_material(t1, w2 >> 16);
        }
        // Entities appear at the cell of the reaction's first input: the
        // second cell of the pair when the entry is a mirror.
        uint w4 = reactRecords[base + 4u];
        if ((w4 & 0x7FFFFFFFu) != 0u)
            request_spawn((w4 & 0x80000000u) != 0u ? b : a, w4 & 0x7FFFFFFFu);
        return true;
    }
    return false;
}

bool is_hot(uint k) { return cell_burning(cl[k]) || fire_word_self_burning(fire_word(mat_of(k))); }

void set_temperature(uint k, uint t)
{
    el[k] = ext_with_temperature(el[k], min(t, kMaxTemperature));
    dirty[k] = true;
}

// Heat from s reaches t: it warms, may catch fire, may melt.
void heat_into(uint s, uint t)
{
    uint mt = mat_of(t);
    uint fw = fire_word(mt);
    if (fire_word_water(fw)) {
        if (cell_burning(cl[s])) {
            cl[s] = cell_with_burning(cl[s], false);
            dirty[s] = true;
        }
    }
    if (is_hot(t))
        return;
    uint temp = ext_temperature(el[t]) + heat_of_fire(heat_word(mat_of(s)));
    set_temperature(t, temp);
    if (fire_word_burnable(fw) && temp >= heat_autoignition(heat_word(mt)) &&
        (!fire_word_needs_oxygen(fw) || ext_has_air(el[t]))) {
        cl[t] = cell_with_burning(cl[t], true);
        el[t] = ext_with_fire_hp(el[t], max(fire_word_hp(fw), 1));
        dirty[t] = true;
        return;
    }
    uint warm = warm_word(mt);
    if ((warm & 0xFFFFu) != 0u && roll(t, kRollMelt) % max(warm >> 16, 1u) == 0u)
        put_material(t, (warm & 0xFFFFu) - 1u);
}

// A burning cell beside air gives off smoke (upwards) or flames into it.
void emit_into(uint s, uint t)
{
    uint hw = heat_word(mat_of(s));
    if (pos_of(t).y < pos_of(s).y && roll(s, kRollSmoke) % 255u < heat_smoke_chance(hw)) {
        put_material(t, smoke_material(mat_of(s)));
        return;
    }
    if (roll(s, kRollFlame) % 255u < heat_flame_chance(hw))
        put_material(t, flame_material(mat_of(s)));
}

// A cold cell beside its own frozen form freezes into it.
void freeze_by(uint x, uint y)
{
    uint cold = cold_word(mat_of(x));
    uint target = cold & 0xFFFFu;
    if (target != 0u && target - 1u == mat_of(y) && ext_temperature(el[x]) == 0u &&
        roll(x, kRollFreeze) % max(cold >> 16, 1u) == 0u)
        put_material(x, target - 1u);
}

// Fire, heat, air and freezing between the two cells, each way.
void fire_and_heat(uint a, uint b)
{
    for (uint side = 0u; side < 2u; ++side) {
        uint s = side == 0u ? a : b;
        uint t = side == 0u ? b : a;
        if (mat_of(t) == 0u) {
            if (mat_of(s) != 0u && (el[s].y & kExtAirNow) == 0u) {
                el[s].y |= kExtAirNow;
                dirty[s] = true;
            }
            if (cell_burning(cl[s]))
                emit_into(s, t);
        } else if (mat_of(s) != 0u && is_hot(s)) {
            heat_into(s, t);
        }
    }
    if (mat_of(a) != 0u && mat_of(b) != 0u) {
        freeze_by(a, b);
        freeze_by(b, a);
    }
}

void react_pair(uint a, uint b, uint dir, uint t0, uint t1)
{
    if (!try_reactions(a, b, dir, t0, t1))
        fire_and_heat(a, b);
}

void main()
{
    uint phase = uint(pc.pass_);
    uint f = uint(pc.frame) & 1u;
    uvec2 off = phase < 2u ? uvec2(phase & 1u, f) : phase < 4u ? uvec2(f, phase & 1u) : uvec2(phase & 1u, f ^ (phase & 1u));
    uvec2 c = off + 2u * gl_GlobalInvocationID.xy;
    if (c.x + 1u >= kGridW || c.y + 1u >= kGridH)
        return;
    // Every phase puts its pairs into the same slots, so the pair work below
    // exists once: a CPU driver runs both sides of a branch, even one that
    // depends on the phase alone, and three copies of it would cost three.
    uint dir;
    if (phase < 2u) {
        dir = kDirRight;
        at = uvec2[4](c, c + uvec2(1u, 0u), c + uvec2(0u, 1u), c + uvec2(1u, 1u));
    } else if (phase < 4u) {
        dir = kDirBottom;
        at = uvec2[4](c, c + uvec2(0u, 1u), c + uvec2(1u, 0u), c + uvec2(1u, 1u));
    } else {
        dir = kDirAny;
        at = uvec2[4](c, c + uvec2(1u, 1u), c + uvec2(1u, 0u), c + uvec2(0u, 1u));
    }
    uint occupied = 0u;
    for (uint k = 0u; k < 4u; ++k) {
        cl[k] = cells[pos_of(k).y * kGridW + pos_of(k).x];
        occupied |= cl[k] & kCellMaterialMask;
        dirty[k] = false;
    }
    // A block of air alone has nothing to do.
    if (occupied == 0u)
        return;
    for (uint k = 0u; k < 4u; ++k)
        el[k] = cellsExt[pos_of(k).y * kGridW + pos_of(k).x];

    react_pair(0u, 1u, dir, 2u, 3u);
    react_pair(2u, 3u, dir, 0u, 1u);

    for (uint k = 0u; k < 4u; ++k) {
        if (!dirty[k])
            continue;
        uint i = pos_of(k).y * kGridW + pos_of(k).x;
        cells[i] = cl[k];
        cellsExt[i] = el[k];
    }
}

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
//
// The phases run over the speed step's react list (tile_activity.glsl), a
// group a tile; a block belongs to the tile of its first cell. A block that
// changes a cell other than by its air bit, draws a roll or meets a reaction
// entry flags its tile.
//
// An invocation walks two columns of a tile's blocks twice. The first walk gives
// the blocks whose only work is the air bit (a cell beside air has air this
// step) that work at once and notes the others: those with a reaction entry,
// a hot or burning cell or a cell that may freeze. The second walk runs the
// whole pair work for the noted blocks alone. A CPU driver runs every
// instruction of a kernel for every invocation, so the pair work's code now
// costs a walk of blocks once, and again only for each further noted block.
//
// Each phase has a pipeline of its own (pass_variant.glsl), which keeps only
// its own pairing; the pipeline that reads the phase from pass_ serves as the
// reference the tests compare the phases' pipelines with.
#include "common.glsl"
#include "pc.glsl"
#include "pass_variant.glsl"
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
#include "spawn_claims.glsl"
#include "tile_activity.glsl"

// A tile (tile_activity.glsl) holds 16 x 16 blocks of a phase: a group of 8
// gives each invocation two columns of them, 8 blocks apart, so the pair work
// that the second walk runs at least once is paid once for 32 blocks.
const uint kTileBlocks = kTileSize / 2u;
const uint kWalkBlocks = 2u * kTileBlocks;
layout(local_size_x = kTileBlocks / 2u, local_size_y = 1, local_size_z = 1) in;

// The first cell of the walk's block k, for the walk whose first is `top`.
uvec2 walk_block(uvec2 top, uint k)
{
    return top + uvec2(k / kTileBlocks * kTileBlocks, 2u * (k % kTileBlocks));
}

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
uint was[4];     // their cells before the phase
uvec2 el[4];     // their ext words
uvec2 el0[4];    // their ext words before the phase
bool dirty[4];
// Whether the block changed a cell other than by its air bit, drew a roll or
// met a reaction entry: a block without any of these leaves its cells as a
// later step would, the air bits aside.
bool busy = false;

uvec2 pos_of(uint k) { return at[k]; }
uint mat_of(uint k) { return cell_material(cl[k]); }

// Drawn only for a reaction entry, which has flagged the block already.
uint roll(uint k, int event)
{
    return cell_hash(pos_of(k), pc.frame, kernel_pass() * 0x1000 + event, pc.seed);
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

uint index_of(uint k) { return pos_of(k).y * kGridW + pos_of(k).x; }

// What a fired entry asks for beyond the block's cells: blobs around its two
// cells and an entity. The block asks once both pairs have run: blob and
// spawn requests are settled by window index whatever their order, and so
// the requests' code exists once, which a CPU driver runs for every block.
struct Fired {
    bool fired;
    uint at_a, at_b;      // window indices of the pair's cells
    uint was_a, was_b;    // their materials before the entry
    uint made;            // the entry's outputs: first | second << 16
    uint w3, w4;          // its blob and entity words
};

const Fired kNoneFired = Fired(false, 0u, 0u, 0u, 0u, 0u, 0u, 0u);

// A blob around the cell at window index `at`, when its entry gives it a
// radius or the lonely-pixel rule and it has an output.
void blob_from(uint at, uint made, uint was, uint radius, bool restricted, uint w3)
{
    bool lonely = (w3 & (1u << 19)) != 0u;
    if (made != 0xFFFFu && (radius != 0u || lonely))
        request_blob(at, made, was, radius, restricted, lonely);
}

void fired_requests(Fired f)
{
    uint w3 = f.w3;
    if ((w3 & 0x8FFFFu) != 0u) {
        blob_from(f.at_a, f.made & 0xFFFFu, f.was_a, w3 & 0xFFu, (w3 & (1u << 16)) != 0u, w3);
        blob_from(f.at_b, f.made >> 16, f.was_b, (w3 >> 8) & 0xFFu, (w3 & (1u << 17)) != 0u, w3);
    }
    // Entities appear at the cell of the reaction's first input: the
    // second cell of the pair when the entry is a mirror.
    if ((f.w4 & 0x7FFFFFFFu) != 0u)
        claim_spawn((f.w4 & 0x80000000u) != 0u ? f.at_b : f.at_a, f.w4 & 0x7FFFFFFFu);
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
// the lookup: first entry << 8 | count, 0 for none. The region's row of
// highest chances per first material is not read: a CPU driver loads the
// pair's cell anyway, and entries of chance 0 never fire.
uint region_entries(uint region, uint ma, uint mb, uint n)
{
    return ma < n && mb < n ? reactIndex[region + ma * n + mb] : 0u;
}

// Tries the entries of the pair (a, b), the fast region's before the normal
// region's; true when one fired, with what it asks for beyond the block in
// `fired`. Both regions share one loop because a CPU driver runs a loop's
// body at least once, even when no invocation enters it.
bool try_reactions(uint a, uint b, uint dir, uint t0, uint t1, out Fired fired)
{
    fired = kNoneFired;
    uint n = material_count();
    uint ma = mat_of(a), mb = mat_of(b);
    uint fast = region_entries(n * (n + 1u), ma, mb, n);
    uint normal = region_entries(0u, ma, mb, n);
    uint fast_count = fast & 0xFFu;
    uint total = fast_count + (normal & 0xFFu);
    busy = busy || total != 0u;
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
        uint w3 = reactRecords[base + 3u];
        uint need_life = w3 >> 20;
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
        // Naming the spare cell instead of indexing by third keeps every index
        // into the block arrays constant, so a driver can hold them in registers.
        if (third != 4u && (w2 >> 16) != 0xFFFFu) {
            if (third == t0)
                put_material(t0, w2 >> 16);
            else
                put_material(t1, w2 >> 16);
        }
        fired = Fired(true, index_of(a), index_of(b), ma, mb, w0, w3, reactRecords[base + 4u]);
        return true;
    }
    return false;
}

// A cell of the block as one side of a pair's fire work sees it: a copy the
// side works on and its slot takes back, so that the side's code exists once
// for both directions of the pair, and runs a second time only for groups
// where a lane has work on both sides.
struct Side {
    uvec2 at;
    uint cl;
    uvec2 el;
    bool dirty;
};

Side side_of(uint k) { return Side(at[k], cl[k], el[k], dirty[k]); }

void side_into(uint k, Side c)
{
    cl[k] = c.cl;
    el[k] = c.el;
    dirty[k] = c.dirty;
}

uint side_mat(Side c) { return cell_material(c.cl); }

uint side_roll(Side c, int event)
{
    busy = true;
    return cell_hash(c.at, pc.frame, kernel_pass() * 0x1000 + event, pc.seed);
}

void side_put(inout Side c, uint m)
{
    if (m == side_mat(c))
        return;
    c.cl = cell_make(m, cell_shade(c.cl));
    c.el = uvec2(0u);
    c.dirty = true;
}

bool side_hot(Side c, uint fw) { return cell_burning(c.cl) || fire_word_self_burning(fw); }

// Whether fire, heat or air from s changes anything at t or s: a side
// without work may be left out, and fire_side runs only where this holds.
bool side_has_work(Side s, Side t)
{
    if (side_mat(t) == 0u)
        return (side_mat(s) != 0u && (s.el.y & kExtAirNow) == 0u) || cell_burning(s.cl);
    if (side_mat(s) == 0u || !side_hot(s, fire_word(side_mat(s))))
        return false;
    uint ft = fire_word(side_mat(t));
    return (fire_word_water(ft) && cell_burning(s.cl)) || !side_hot(t, ft);
}

// Heat from s reaches t: it warms, may catch fire, may melt.
void heat_into(inout Side s, inout Side t)
{
    uint mt = side_mat(t);
    uint fw = fire_word(mt);
    if (fire_word_water(fw) && cell_burning(s.cl)) {
        s.cl = cell_with_burning(s.cl, false);
        s.dirty = true;
    }
    if (side_hot(t, fw))
        return;
    uint temp = min(ext_temperature(t.el) + heat_of_fire(heat_word(side_mat(s))), kMaxTemperature);
    t.el = ext_with_temperature(t.el, temp);
    t.dirty = true;
    if (fire_word_burnable(fw) && temp >= heat_autoignition(heat_word(mt)) &&
        (!fire_word_needs_oxygen(fw) || ext_has_air(t.el))) {
        t.cl = cell_with_burning(t.cl, true);
        t.el = ext_with_fire_hp(t.el, max(fire_word_hp(fw), 1));
        return;
    }
    uint warm = warm_word(mt);
    if ((warm & 0xFFFFu) != 0u && side_roll(t, kRollMelt) % max(warm >> 16, 1u) == 0u)
        side_put(t, (warm & 0xFFFFu) - 1u);
}

// A burning cell beside air gives off smoke (upwards) or flames into it.
void emit_into(Side s, inout Side t)
{
    uint hw = heat_word(side_mat(s));
    if (t.at.y < s.at.y && side_roll(s, kRollSmoke) % 255u < heat_smoke_chance(hw)) {
        side_put(t, smoke_material(side_mat(s)));
        return;
    }
    if (side_roll(s, kRollFlame) % 255u < heat_flame_chance(hw))
        side_put(t, flame_material(side_mat(s)));
}

// A cell beside air takes this step's air bit: true when it had none.
bool take_air(uint cell, inout uvec2 ext)
{
    if (cell_material(cell) == 0u || (ext.y & kExtAirNow) != 0u)
        return false;
    ext.y |= kExtAirNow;
    return true;
}

// Fire, heat and air from s to t.
void fire_side(inout Side s, inout Side t)
{
    if (side_mat(t) == 0u) {
        if (take_air(s.cl, s.el))
            s.dirty = true;
        if (cell_burning(s.cl))
            emit_into(s, t);
    } else if (side_mat(s) != 0u) {
        heat_into(s, t);
    }
}

// A cold cell beside its own frozen form freezes into it: whether it may, and
// the freeze with its roll.
bool freeze_ready(Side x, Side y)
{
    uint target = cold_word(side_mat(x)) & 0xFFFFu;
    return target != 0u && target - 1u == side_mat(y) && ext_temperature(x.el) == 0u;
}

void freeze_by(inout Side x, Side y)
{
    uint cold = cold_word(side_mat(x));
    if (freeze_ready(x, y) && side_roll(x, kRollFreeze) % max(cold >> 16, 1u) == 0u)
        side_put(x, (cold & 0xFFFFu) - 1u);
}

// Fire, heat, air and freezing between the two cells, each way: first from a
// to b, then from b to a. A side without work changes nothing, so the loops
// start at the first side with work and take the second only when it has some.
void fire_and_heat(uint a, uint b)
{
    Side ca = side_of(a), cb = side_of(b);
    for (uint side = side_has_work(ca, cb) ? 0u : 1u; side < 2u; ++side) {
        bool first = side == 0u;
        Side s = first ? ca : cb;
        Side t = first ? cb : ca;
        if (!first && !side_has_work(s, t))
            break;
        fire_side(s, t);
        ca = first ? s : t;
        cb = first ? t : s;
    }
    if (side_mat(ca) != 0u && side_mat(cb) != 0u) {
        for (uint side = freeze_ready(ca, cb) ? 0u : 1u; side < 2u; ++side) {
            bool first = side == 0u;
            Side x = first ? ca : cb;
            Side y = first ? cb : ca;
            if (!first && !freeze_ready(x, y))
                break;
            freeze_by(x, y);
            ca = first ? x : y;
            cb = first ? y : x;
        }
    }
    side_into(a, ca);
    side_into(b, cb);
}

Fired react_pair(uint a, uint b, uint dir, uint t0, uint t1)
{
    Fired fired;
    if (!try_reactions(a, b, dir, t0, t1, fired))
        fire_and_heat(a, b);
    return fired;
}

// Whether the pair (a, b) may have work beyond the air bit: an entry of its
// two materials, a cell that is hot or burning, or one that may freeze.
bool pair_has_more(uint a, uint b)
{
    uint n = material_count();
    uint ma = mat_of(a), mb = mat_of(b);
    uint entries = region_entries(n * (n + 1u), ma, mb, n) | region_entries(0u, ma, mb, n);
    if ((entries & 0xFFu) != 0u)
        return true;
    if (side_hot(side_of(a), fire_word(ma)) || side_hot(side_of(b), fire_word(mb)))
        return true;
    return ma != 0u && mb != 0u && (freeze_ready(side_of(a), side_of(b)) || freeze_ready(side_of(b), side_of(a)));
}

// The air bits of the pair (a, b), the whole of its work when it has no more.
void pair_air(uint a, uint b)
{
    if (mat_of(b) == 0u && take_air(cl[a], el[a]))
        dirty[a] = true;
    if (mat_of(a) == 0u && take_air(cl[b], el[b]))
        dirty[b] = true;
}

// The slots of the phase's block whose first cell is c, and the pairs'
// direction. Every phase puts its pairs into the same slots, so the pair
// work exists once: a CPU driver runs both sides of a branch, even one that
// depends on the phase alone, and three copies of it would cost three.
uint place_block(uint phase, uvec2 c)
{
    if (phase < 2u) {
        at = uvec2[4](c, c + uvec2(1u, 0u), c + uvec2(0u, 1u), c + uvec2(1u, 1u));
        return kDirRight;
    }
    if (phase < 4u) {
        at = uvec2[4](c, c + uvec2(0u, 1u), c + uvec2(1u, 0u), c + uvec2(1u, 1u));
        return kDirBottom;
    }
    at = uvec2[4](c, c + uvec2(1u, 1u), c + uvec2(1u, 0u), c + uvec2(0u, 1u));
    return kDirAny;
}

// Reads the block's cells; false for a block of air alone, which has nothing
// to do.
bool load_block()
{
    uint occupied = 0u;
    for (uint k = 0u; k < 4u; ++k) {
        cl[k] = cells[index_of(k)];
        was[k] = cl[k];
        occupied |= cl[k] & kCellMaterialMask;
        dirty[k] = false;
    }
    if (occupied == 0u)
        return false;
    for (uint k = 0u; k < 4u; ++k) {
        el[k] = cellsExt[index_of(k)];
        el0[k] = el[k];
    }
    return true;
}

// The whole pair work of the loaded block whose pairs run in direction dir.
void react_block(uint dir, uint serial)
{
    Fired first = react_pair(0u, 1u, dir, 2u, 3u);
    Fired second = react_pair(2u, 3u, dir, 0u, 1u);
    // The loop starts at the first pair that fired and takes the second only
    // where it fired as well.
    for (uint r = first.fired ? 0u : 1u; r < 2u; ++r) {
        Fired f = r == 0u ? first : second;
        if (!f.fired)
            break;
        fired_requests(f);
    }
    for (uint k = 0u; k < 4u; ++k) {
        if (!dirty[k])
            continue;
        uint i = index_of(k);
        cells[i] = cl[k];
        cellsExt[i] = el[k];
        // A changed cell word wakes its tile for the movement passes.
        if (cl[k] != was[k])
            tile_stamp(i, serial);
        busy = busy || cl[k] != was[k] || uvec2(el[k].x, el[k].y & ~kExtAirNow) != uvec2(el0[k].x, el0[k].y & ~kExtAirNow);
    }
}

void main()
{
    uint phase = uint(kernel_pass());
    uint f = uint(pc.frame) & 1u;
    uvec2 off = phase < 2u ? uvec2(phase & 1u, f) : phase < 4u ? uvec2(f, phase & 1u) : uvec2(phase & 1u, f ^ (phase & 1u));
    uint tile = work63[kWork63TileList + gl_WorkGroupID.x];
    uvec2 top = off + 2u * tile_group_invocation(tile, uvec2(gl_LocalInvocationID.x, 0u), kTileBlocks);
    // The first walk: blocks with the air bit alone to do take it here.
    uint more = 0u;
    uint dir = kDirAny;
    for (uint k = 0u; k < kWalkBlocks; ++k) {
        uvec2 c = walk_block(top, k);
        if (c.x + 1u >= kGridW || c.y + 1u >= kGridH)
            continue;
        dir = place_block(phase, c);
        if (!load_block())
            continue;
        if (pair_has_more(0u, 1u) || pair_has_more(2u, 3u)) {
            more |= 1u << k;
            continue;
        }
        pair_air(0u, 1u);
        pair_air(2u, 3u);
        for (uint s = 0u; s < 4u; ++s) {
            if (dirty[s])
                cellsExt[index_of(s)].y = el[s].y;
        }
    }
    // The second: the whole pair work of the noted blocks. Read once for the
    // walk: a CPU driver pays for every load compiled in.
    uint serial = tile_serial();
    for (; more != 0u; more &= more - 1u) {
        dir = place_block(phase, walk_block(top, uint(findLSB(more))));
        load_block();
        react_block(dir, serial);
    }
    if (busy)
        react_touch(tile);
}

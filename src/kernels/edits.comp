#version 450
// Kernel "edits": applies the frame's cell-edit queue to the window, a tile
// of cells per group (edit_window). Records are applied in queue order, so a
// later record sees what an earlier one did to the same cell; each invocation
// owns its cells, so the result never depends on thread timing. It first
// settles the blast and create marks explode_rays left in the pass before. A cell that ends
// other than it began stamps its tile (tile_activity.glsl).
//
// Record lanes (x, y, radius, a, mode, material, rate, b); positions are world
// cells, converted with the view origin. Modes:
//   0  carve: cells of the disc whose durability is at most a become air
//   1  fill: empty and gas cells of the disc get the material, each with chance rate
//   2  explosion: carved by explode_rays in the window; in far blocks, where
//      no rays go, as mode 0
//   3  liquid drop: empty and gas cells of the disc get the material, flowing
//      the way the drop's x velocity a points
//   4  take: cells of the disc holding the material become air
//   5  eat: cells of the disc become air with chance rate, except the material,
//      materials with tag bit b - 1, and (flag 2 in a) indestructible ones;
//      flag 1 in a eats only liquid cells
//   6  convert rings: cells with ring radius - a ... from the material (or any
//      non-empty cell for -1) become material rate; b = 1 rings are circles,
//      else squares
//   7  line: empty and gas cells on the segment (x, y) - (radius, a) get the material
//   8  sea band: empty and gas cells of the box from (x, y), width radius, rows
//      a .. rate - 1, get the material; the next record holds the band's wave
//      length, amplitude, noise scale and noise threshold and is no edit itself
//   9  eat an ellipse of radii (radius, a): cells of the material become air
//      with chance rate
//  10  everything to gold: every cell that is not empty, gas or fire becomes the
//      material, static solids become material rate
//  11  ignite: burnable cells of the disc catch fire; the others are heated to
//      at least the value in the material lane
//  12  frozen stain: cells of the disc that have a freezing target turn into it
//  13  unstick dig: non-static cells of the box (x, y) - (radius, a) become air,
//      each with chance speed / 60 / box height per tick (speed in the material lane)
//  14  clear box: every cell of the box (x, y) - (radius, a) becomes air
// Unknown modes are ignored. A disc always holds the cell of its centre, so a
// radius of 0 edits that one cell. With pass_ 1 the same records are applied
// to the far blocks; their cells have no ext words, so what a mode does to
// those (fire state, temperature) is lost there.
#include "common.glsl"
#include "pc.glsl"
#include "edits_record.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/cellsExt.glsl"
#include "bind/edits.glsl"
#include "bind/matTables.glsl"
#include "bind/farCells.glsl"
#include "bind/farMap.glsl"
#include "far_map.glsl"
#include "bind/work63.glsl"
#include "cell_edit.glsl"
#include "tile_activity.glsl"

KR_WINDOW_GROUP

shared float rec[kEditsMaxRecords * kEditsRecordWords];
shared bool tile_reached;  // some record may change a cell of the group's tile

// How far past an explosion's radius explode_rays may mark a cell: the rays
// run a cell past the radius, a set-off explosive blasts a disc round its own
// cell, and the scorched cell past either.
const float kBlastReach = kSetOffRadiusMax + 4.0;

float lane(uint r, uint l) { return rec[r * kEditsRecordWords + l]; }

// Carries out the blast marks of cell c with ext words e at world cell w.
void settle_blast(inout uint c, inout uvec2 e, ivec2 w)
{
    if ((e.y & (kExtBlasted | kExtScorched)) == 0u)
        return;
    if ((e.y & kExtBlasted) != 0u) {
        int made = int(ext_created_plus_one(e)) - 1;
        c = 0u;
        e = uvec2(0u);
        put_cell(c, e, material_valid(made) ? uint(made) : 0u, w);
        return;
    }
    e.y &= ~kExtScorched;
    if (!ignite_cell(c, e))
        c = cell_make(cell_material(c), cell_shade(c) >> 1) | (c & ~(kCellMaterialMask | kCellShadeMask));
}

bool in_disc(uint r, ivec2 w)
{
    vec2 d = vec2(w) + 0.5 - vec2(lane(r, kEditX), lane(r, kEditY));
    float rad = lane(r, kEditRadius);
    return dot(d, d) <= rad * rad || all(equal(w, ivec2(floor(vec2(lane(r, kEditX), lane(r, kEditY))))));
}

bool in_box(uint r, ivec2 w)
{
    vec2 a = vec2(lane(r, kEditX), lane(r, kEditY));
    vec2 b = vec2(lane(r, kEditRadius), lane(r, kEditModeA));
    ivec2 lo = ivec2(floor(min(a, b)));
    ivec2 hi = ivec2(floor(max(a, b)));
    return all(greaterThanEqual(w, lo)) && all(lessThanEqual(w, hi));
}

float value_noise(vec2 p)
{
    return float(cell_hash(uvec2(ivec2(floor(p)) + 32768), 0, 0, pc.seed) >> 8) * (1.0 / 16777216.0);
}

void apply_record(uint r, inout uint cell, inout uvec2 ext, ivec2 w)
{
    int mode = int(lane(r, kEditMode));
    int mat = int(lane(r, kEditMaterial));
    float rate = lane(r, kEditRate);
    float a = lane(r, kEditModeA);
    uint m = cell_material(cell);
    vec2 p = vec2(lane(r, kEditX), lane(r, kEditY));
    switch (mode) {
    case 0:
    case 2:
        // Explosions reach far blocks without rays, as a carve of their disc.
        if ((mode == 0 || pc.pass_ == 1) && m != 0u && in_disc(r, w) && mat_durability(m) <= a)
            put_cell(cell, ext, 0u, w);
        break;
    case 1:
    case 3:
        if (material_valid(mat) && is_empty_or_gas(m) && in_disc(r, w) && (mode == 3 || edit_chance(w, r) < rate)) {
            put_cell(cell, ext, uint(mat), w);
            if (mode == 3)
                cell = cell_with_flow_right(cell, a > 0.0);
        }
        break;
    case 4:
        if (m != 0u && int(m) == mat && in_disc(r, w))
            put_cell(cell, ext, 0u, w);
        break;
    case 5: {
        uint flags = uint(a);
        int tag = int(lane(r, kEditModeB)) - 1;
        if (m == 0u || int(m) == mat || !in_disc(r, w))
            break;
        if ((flags & 2u) != 0u && (mat_flags(m) & kMatFlagIndestructible) != 0u)
            break;
        if (tag >= 0 && tag < 32 && (mat_tag_mask(m) & (1u << uint(tag))) != 0u)
            break;
        if ((flags & 1u) != 0u && mat_kind(m) != kKindLiquid)
            break;
        if (edit_chance(w, r) < rate)
            put_cell(cell, ext, 0u, w);
        break;
    }
    case 6: {
        ivec2 d = w - ivec2(floor(p));
        float ring = lane(r, kEditModeB) >= 0.5 ? floor(length(vec2(d)) + 0.5) : float(max(abs(d.x), abs(d.y)));
        int to = int(rate);
        if (ring >= lane(r, kEditRadius) && ring < a && material_valid(to) && m != uint(to) &&
            (mat < 0 ? m != 0u : int(m) == mat))
            put_cell(cell, ext, uint(to), w);
        break;
    }
    case 7: {
        vec2 b = vec2(lane(r, kEditRadius), a);
        vec2 q = vec2(w) + 0.5 - p;
        vec2 s = b - p;
        float t = dot(s, s) > 0.0 ? clamp(dot(q, s) / dot(s, s), 0.0, 1.0) : 0.0;
        vec2 off = q - s * t;
        if (material_valid(mat) && is_empty_or_gas(m) && dot(off, off) <= 0.36)
            put_cell(cell, ext, uint(mat), w);
        break;
    }
    case 8: {
        if (r + 1u >= min(edits[0], kEditsMaxRecords) || !material_valid(mat) || !is_empty_or_gas(m))
            break;
        ivec2 o = ivec2(floor(p));
        int width = int(lane(r, kEditRadius));
        if (w.x < o.x || w.x >= o.x + width || w.y < o.y)
            break;
        float wave = lane(r + 1u, 0u), amp = lane(r + 1u, 1u);
        float scale = lane(r + 1u, 2u), threshold = lane(r + 1u, 3u);
        float row = float(w.y - o.y) + floor(amp * sin(6.2831853 * float(w.x - o.x) / max(wave, 1.0)) + 0.5);
        if (row >= a && row < rate && value_noise(vec2(w) * scale) >= threshold)
            put_cell(cell, ext, uint(mat), w);
        break;
    }
    case 9: {
        vec2 d = vec2(w) + 0.5 - p;
        vec2 rad = max(vec2(lane(r, kEditRadius), a), vec2(0.5));
        if (int(m) == mat && m != 0u && dot(d / rad, d / rad) <= 1.0 && edit_chance(w, r) < rate)
            put_cell(cell, ext, 0u, w);
        break;
    }
    case 10: {
        int gold_static = int(rate);
        if (m == 0u || !material_valid(mat) || !material_valid(gold_static) || int(m) == mat || int(m) == gold_static)
            break;
        uint k = mat_kind(m);
        if (k == kKindEmpty || k == kKindGas || k == kKindFire)
            break;
        put_cell(cell, ext, uint(k == kKindStatic ? gold_static : mat), w);
        break;
    }
    case 11:
        if (m != 0u && in_disc(r, w) && !ignite_cell(cell, ext) && mat > 0)
            ext = ext_with_temperature(ext, max(ext_temperature(ext), min(uint(mat), kMaxTemperature)));
        break;
    case 12: {
        uint cold = cold_word(m);
        if (m != 0u && (cold & 0xFFFFu) != 0u && in_disc(r, w))
            put_cell(cell, ext, (cold & 0xFFFFu) - 1u, w);
        break;
    }
    case 13: {
        if (m == 0u || mat_kind(m) == kKindStatic || !in_box(r, w))
            break;
        float h = abs(a - lane(r, kEditY)) + 1.0;
        if (edit_chance(w, r) < clamp(float(mat) / 60.0 / h, 0.0, 1.0))
            put_cell(cell, ext, 0u, w);
        break;
    }
    case 14:
        if (m != 0u && in_box(r, w))
            put_cell(cell, ext, 0u, w);
        break;
    default:
        break;
    }
}

// Whether record r may change a cell of the world cells lo .. hi (both
// inclusive): the box round what its mode touches, with a cell to spare, for
// every mode apply_record knows. A sea band and everything to gold may reach
// any cell, and so may a record whose box is not a number. A sea band's
// parameter record is tested as a record of its own, which can only add work.
bool record_reaches(uint r, vec2 lo, vec2 hi)
{
    vec2 p = vec2(lane(r, kEditX), lane(r, kEditY));
    vec2 q = vec2(lane(r, kEditRadius), lane(r, kEditModeA));
    float radius = abs(q.x);
    vec2 from, to;
    switch (int(lane(r, kEditMode))) {
    case 0:
    case 1:
    case 3:
    case 4:
    case 5:
    case 11:
    case 12:
        from = p - radius - 1.0;
        to = p + radius + 1.0;
        break;
    case 2:
        from = p - radius - kBlastReach;
        to = p + radius + kBlastReach;
        break;
    case 6:
        from = floor(p) - abs(q.y) - 1.0;
        to = floor(p) + abs(q.y) + 1.0;
        break;
    case 7:
    case 13:
    case 14:
        from = min(p, q) - 2.0;
        to = max(p, q) + 2.0;
        break;
    case 9:
        from = p - max(abs(q), vec2(0.5)) - 1.0;
        to = p + max(abs(q), vec2(0.5)) + 1.0;
        break;
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
    // Written so that a box that is not a number reaches.
    return !(to.x < lo.x || to.y < lo.y || from.x > hi.x || from.y > hi.y);
}

// Every record in queue order; the one after a sea band is its parameters.
void apply_records(uint count, inout uint cell, inout uvec2 ext, ivec2 w)
{
    bool after_sea = false;
    for (uint r = 0u; r < count; ++r) {
        if (!after_sea)
            apply_record(r, cell, ext, w);
        after_sea = !after_sea && int(lane(r, kEditMode)) == 8;
    }
}

// The cell at window cell c: its blast marks settled, then every record;
// written, and its tile stamped, only when that changed it.
void edit_cell(uint count, uvec2 c)
{
    uint i = c.y * kGridW + c.x;
    ivec2 w = window_to_world(c);
    uint cell0 = cells[i];
    uvec2 ext0 = cellsExt[i];
    uint cell = cell0;
    uvec2 ext = ext0;
    settle_blast(cell, ext, w);
    apply_records(count, cell, ext, w);
    if (cell != cell0 || ext != ext0) {
        cells[i] = cell;
        cellsExt[i] = ext;
        tile_touch(i);
    }
}

// A group takes a tile of 32 x 32 cells (a 32 x 18 dispatch), each
// invocation 16 of its cells, and leaves it at once when no record reaches
// it: a CPU driver pays for every group it starts and every cell it reads.
void edit_window(uint count)
{
    uvec2 first = gl_WorkGroupID.xy * kTileSize;
    vec2 lo = vec2(window_to_world(first)), hi = lo + float(kTileSize - 1u);
    for (uint r = gl_LocalInvocationIndex; r < count; r += 64u)
        if (record_reaches(r, lo, hi))
            tile_reached = true;
    barrier();
    if (!tile_reached)
        return;
    for (uint y = gl_LocalInvocationID.y; y < kTileSize; y += 8u)
        for (uint x = gl_LocalInvocationID.x; x < kTileSize; x += 8u)
            edit_cell(count, first + uvec2(x, y));
}

// The far blocks resident in the far map: a (16, 16, 256) dispatch, each
// z layer taking 9 of the 48 x 48 map's blocks, 4 at a time. A block whose
// cells changed asks for its read-back.
void edit_far_blocks(uint count)
{
    uint gi = gl_GlobalInvocationID.y * 128u + gl_GlobalInvocationID.x;
    uint local_cell = gi & (kFarBlockWords - 1u);
    ivec2 in_block = ivec2(local_cell % kFarBlockCells, local_cell / kFarBlockCells);
    ivec2 origin = ivec2(farMap[kFarMapOriginX], farMap[kFarMapOriginY]);
    const uint per_layer = kFarMapSide * kFarMapSide / 256u;
    for (uint k = gi >> 12; k < per_layer; k += 4u) {
        uint b = gl_WorkGroupID.z * per_layer + k;
        uint slot1 = farMap[kFarMapBlocks + b];
        if (slot1 == 0u || slot1 > kFarSlots)
            continue;
        ivec2 block = ivec2(b % kFarMapSide, b / kFarMapSide);
        ivec2 w = (origin + block) * int(kFarBlockCells) + in_block;
        uint j = (slot1 - 1u) * kFarBlockWords + local_cell;
        uint cell = farCells[j];
        uvec2 ext = uvec2(0u);
        apply_records(count, cell, ext, w);
        if (cell != farCells[j]) {
            farCells[j] = cell;
            farMap[kFarMapInFlight + slot1 - 1u] = 1u;
        }
    }
}

void main()
{
    uint count = min(edits[0], kEditsMaxRecords);
    for (uint k = gl_LocalInvocationIndex; k < count * kEditsRecordWords; k += 64u)
        rec[k] = uintBitsToFloat(edits[kEditsHeaderWords + k]);
    if (gl_LocalInvocationIndex == 0u)
        tile_reached = false;
    barrier();
    if (pc.pass_ == 1)
        edit_far_blocks(count);
    else
        edit_window(count);
}

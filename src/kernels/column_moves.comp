#version 450
// Kernel "column_moves": two vertical movement passes of a speed step in one
// dispatch, passes 0 and 1 or 6 and 7 (cell_pairs.glsl; the pipeline is built
// for the first of the two). A vertical pair never leaves its column, so one
// invocation walks down one column of the window, two rows a round, and holds
// the cells it works on in locals: it reads each cell once (its ext words and
// layer A only when it moves or ages), decides each pair of the first pass
// and then of the second by the rules intent uses (movement_rules.glsl: the
// same materials, random word and rigid-body cells), moves the cells as apply
// does and stores a cell once both passes are done with it. No other
// invocation reads or writes its column, so it works in place.
//
// A group walks a few columns of one column of tiles. A pair runs when the
// tile of its first cell is in the list of the two passes (paint pass 3); the
// walk skips the tiles without such a pair. Each tile where a pair might
// change or a cell changed is stamped with the serial of that pass, as intent
// and apply stamp it.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/cellsExt.glsl"
#include "bind/bodyCells.glsl"
#include "bind/cellLayerA.glsl"
#include "bind/cellLayerB.glsl"
#include "bind/work63.glsl"
#include "material_record.glsl"
#include "movement_rules.glsl"
#include "pass_variant.glsl"
#include "tile_activity.glsl"

// Groups of 8 columns (tile_activity.glsl), four to a column of tiles: many
// small groups share the walk out evenly among a CPU driver's threads. The
// dispatch has none when the list is empty.
layout(local_size_x = kColumnMoveColumns, local_size_y = 1, local_size_z = 1) in;

// What a position of the walk must store once its passes are done.
const uint kStoreCell = 1u;
const uint kStoreExt = 2u;
const uint kStoreLayers = 4u;  // moved: layer A comes along, the terrain age starts again
const uint kStoreMoved = kStoreCell | kStoreExt | kStoreLayers;

// A cell as the walk holds it, with what its position must store. Its ext
// words and layer A are read only once it moves or ages: a CPU driver pays
// less for a read no invocation of a run takes.
struct Held {
    uint cell;
    uvec2 ext;
    uint layer;   // layer A
    uint from;    // the window cell it was read from
    bool read;    // ext and layer read
    uint store;   // kStore* bits of the position
};

Held load(uint i) { return Held(cells[i], uvec2(0u), 0u, i, false, 0u); }

void read_rest(inout Held h)
{
    if (!h.read) {
        h.ext = cellsExt[h.from];
        h.layer = cellLayerA[h.from];
        h.read = true;
    }
}

void store(uint i, Held h)
{
    if ((h.store & kStoreCell) != 0u)
        cells[i] = h.cell;
    if ((h.store & kStoreExt) != 0u)
        cellsExt[i] = h.ext;
    if ((h.store & kStoreLayers) != 0u) {
        cellLayerA[i] = h.layer;
        cellLayerB[i] = 0u;
    }
}

// The vertical pair of upper cell `up` at window cell `first` (index `i`)
// over `down`, in movement pass `pass`: whether the two swap. `touch` tells
// whether the pair's tile must run on (pair_may_change). Cells held by a
// rigid body stay where the body put them.
bool decide(Held up, Held down, uvec2 first, uint i, int pass, out bool touch)
{
    touch = false;
    uint a = cell_material(up.cell), b = cell_material(down.cell);
    if (a == b)
        return false;
    Mover ra = mover_of(a), rb = mover_of(b);
    if (ra.kind == kKindStatic || rb.kind == kKindStatic)
        return false;
    may_change = false;
    uint word = vertical(ra, rb, cell_hash(first, pc.frame, pass, pc.seed));
    touch = pair_may_change(word, ra, rb);
    return word != 0u && bodyCells[i] == 0u && bodyCells[i + kGridW] == 0u;
}

void swap_cells(inout Held a, inout Held b)
{
    read_rest(a);
    read_rest(b);
    Held t = a;
    a = b;
    b = t;
    a.store |= kStoreMoved;
    b.store |= kStoreMoved;
}

// The lifetime step of pass 0; true when the cell has a lifetime.
bool age(inout Held h)
{
    uint life = mat_lifetime(cell_material(h.cell));
    if (life == 0u)
        return false;
    read_rest(h);
    age_cell(life, h.cell, h.ext);
    h.store |= kStoreCell | kStoreExt;
    return true;
}

void stamp(uint tile, uint serial)
{
    if (serial != 0u)
        atomicMax(work63[kWork63TileStamps + tile], serial);
}

void main()
{
    uint x = gl_WorkGroupID.x * kColumnMoveColumns + gl_LocalInvocationID.x;
    uint tx = x / kTileSize;
    int first_pass = kernel_pass();
    bool steps = first_pass == 0;
    // The list builder left the second pass's serial; the first's is one less.
    uint second_serial = work63[kWork63TileSerial];
    uint first_serial = second_serial - 1u;

    // Each invocation looks the tiles up itself: a barrier would make a CPU
    // driver keep the walk's locals in memory.
    uint listed = 0u;
    for (uint ty = 0u; ty < kTilesY; ++ty)
        listed |= tile_listed(ty * kTilesX + tx) ? 1u << ty : 0u;

    // The cell of the row above this round's two, after the first pass.
    Held above = Held(0u, uvec2(0u), 0u, x, true, 0u);
    uint above_i = x;
    uint stamp_above = 0u, stamp_here = 0u;  // of the tile above and of this tile
    for (uint ty = 0u; ty < kTilesY; ++ty) {
        stamp_above = stamp_here;
        stamp_here = 0u;
        bool owns = ((listed >> ty) & 1u) != 0u;
        bool above_owns = ty > 0u && ((listed >> (ty - 1u)) & 1u) != 0u;
        // A tile runs while it has pairs in the list; below a tile that has,
        // its first round alone runs, where the last pair of the one above
        // ends in its first row.
        uint rounds = owns ? kTileSize / 2u : above_owns ? 1u : 0u;
        if (rounds == 0u) {
            store(above_i, above);
            above.store = 0u;
        }
        for (uint k = 0u; k < rounds; ++k) {
            uint y = ty * kTileSize + 2u * k;
            uint i = y * kGridW + x;
            Held c0 = load(i), c1 = load(i + kGridW);
            // The first pass: the pair of rows y and y + 1, this tile's.
            bool touch;
            bool moves = decide(c0, c1, uvec2(x, y), i, first_pass, touch) && owns;
            if (moves)
                swap_cells(c0, c1);
            bool aged = false;
            if (steps && owns) {
                aged = age(c0);
                aged = age(c1) || aged;
            }
            if ((touch && owns) || moves || aged)
                stamp_here = max(stamp_here, first_serial);
            // The second pass: the pair of rows y - 1 and y, of the tile above
            // in the first round.
            bool second_runs = y > 0u && (k == 0u ? above_owns : owns);
            moves = decide(above, c0, uvec2(x, y - 1u), i - kGridW, first_pass + 1, touch) && second_runs;
            if (moves)
                swap_cells(above, c0);
            uint pair_stamp = (touch && second_runs) || moves ? second_serial : 0u;
            if (k == 0u)
                stamp_above = max(stamp_above, pair_stamp);
            else
                stamp_here = max(stamp_here, pair_stamp);
            if (moves)
                stamp_here = max(stamp_here, second_serial);
            store(above_i, above);
            store(i, c0);
            above = c1;
            above_i = i + kGridW;
        }
        if (ty > 0u)
            stamp((ty - 1u) * kTilesX + tx, stamp_above);
    }
    store(above_i, above);
    stamp((kTilesY - 1u) * kTilesX + tx, stamp_here);
}

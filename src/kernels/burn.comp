#version 450
// Kernel "burn": the work of fire that stays inside one cell, after the six
// react phases of a speed step have passed fire, heat and air between pairs.
// A burning cell without oxygen goes out where its material needs oxygen;
// otherwise it loses one fire hit point per step and, with none left, burns
// away into its flame material (whose own lifetime ends it later). Every cell
// moves its air bit of this step into last step's, cools a little and counts
// one more speed step of rest in the terrain-age plane (terrain_age.glsl). The
// blobs of the step's reactions are applied first (reaction_blobs.glsl), and
// the first invocation of the dispatch settles the step's reaction spawn
// claims into the control block (spawn_claims.glsl).
//
// Burn runs over its list (tile_activity.glsl), a group a tile, or over
// every tile once a reaction of the step has asked for a wide blob. The cells
// of a tile the react phases left out, and those whose blocks with such a
// tile's cells did not run, take the air bit the phases would have set
// (react_air.glsl), or keep last step's where the reaction table holds wide
// blobs, and go through burn like the others. A cell or ext word that ends
// the step other than it began flags the tile for the react phases; a terrain
// age or an air bit alone flags it for burn.
//
// An invocation walks a column of its tile twice: the first walk does the
// work of every cell that is not burning, lies in no blob and was not left
// out by the react phases, and notes the others, whose whole work the second
// walk does. A CPU driver runs every instruction of a kernel for every
// invocation, so the rarer work's code is paid once a column, and again only
// for each further noted cell.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/cellsExt.glsl"
#include "bind/matTables.glsl"
#include "bind/cellLayerB.glsl"
#include "bind/ctrl.glsl"
#include "cell_state.glsl"
#include "fire_rules.glsl"
#include "reaction_blobs.glsl"
#include "react_air.glsl"
#include "spawn_claims.glsl"
#include "terrain_age.glsl"
#include "tile_activity.glsl"

// A group for each column of a tile (tile_activity.glsl).
layout(local_size_x = kTileSize, local_size_y = 1, local_size_z = 1) in;

// What every cell's step ends with, from its cell and ext words now and as
// the step found them: last step's air bit from this step's, a little
// cooling, one more step of rest, the writes and the tiles' flags.
void finish_cell(uint i, uint tile, uint cell, uvec2 ext, uint cell0, uvec2 ext0, bool wide_blobs)
{
    uint air = (ext.y & kExtAirNow) != 0u ? kExtAirLast : 0u;
    ext.y = (ext.y & ~(kExtAirNow | kExtAirLast)) | air;
    uint t = ext_temperature(ext);
    ext = ext_with_temperature(ext, t - min(t, max(t >> 4, 1u)));

    uint rest = cellLayerB[i];
    uint rest_next = terrain_age_step(rest, cell_material(cell));
    if (rest_next != rest)
        cellLayerB[i] = rest_next;

    if (cell != cell0) {
        cells[i] = cell;
        tile_touch(i);
    }
    if (ext != ext0)
        cellsExt[i] = ext;
    bool air_changed = ((ext.y ^ ext0.y) & kExtAirLast) != 0u;
    const uint air_bits = kExtAirNow | kExtAirLast;
    if (cell != cell0 || uvec2(ext.x, ext.y & ~air_bits) != uvec2(ext0.x, ext0.y & ~air_bits) ||
        (air_changed && wide_blobs))
        react_touch(tile);
    if (rest_next != rest || air_changed)
        burn_touch(tile);
}

// Whether the react phases left the cell at c out, in a tile whose react
// history is h: its tile did not run, or its blocks with the cells of a tile
// that did not run.
bool left_out_of(uvec2 c, uint h)
{
    uvec2 in_tile = c % kTileSize;
    return (h & kReactListed) == 0u || (in_tile.x == 0u && (h & kReactLeftOut) != 0u) ||
           (in_tile.y == 0u && (h & kReactUpOut) != 0u) || (in_tile == uvec2(0u) && (h & kReactUpLeftOut) != 0u);
}

// The whole step of the cell at c, of a tile whose react history is h.
void burn_cell(uvec2 c, uint tile, uint h, bool wide_blobs)
{
    uint i = c.y * kGridW + c.x;
    uint cell = cells[i];
    uvec2 ext = cellsExt[i];
    uint cell0 = cell;
    uvec2 ext0 = ext;
    // A cell the react phases left out takes the air bit they would have set.
    if (left_out_of(c, h)) {
        bool air = wide_blobs ? (ext.y & kExtAirLast) != 0u
                              : cell_material(cell) != 0u && react_air_bit(ivec2(c), pc.frame);
        ext.y = air ? ext.y | kExtAirNow : ext.y & ~kExtAirNow;
    }
    // A cell at a blob changes no material by fire this step.
    bool at_blob = apply_blobs(c.x, c.y, cell, ext);
    uint m = cell_material(cell);

    if (!at_blob && cell_burning(cell)) {
        uint fw = fire_word(m);
        if (!fire_word_burnable(fw) || (fire_word_needs_oxygen(fw) && !ext_has_air(ext))) {
            cell = cell_with_burning(cell, false);
        } else {
            int hp = ext_fire_hp(ext) - 1;
            if (hp <= 0) {
                cell = cell_make(flame_material(m), cell_shade(cell));
                ext = uvec2(0u);
            } else {
                ext = ext_with_fire_hp(ext, hp);
            }
        }
    }
    finish_cell(i, tile, cell, ext, cell0, ext0, wide_blobs);
}

void main()
{
    if (gl_WorkGroupID.xy == uvec2(0u) && gl_LocalInvocationIndex == 0u)
        settle_spawns(ivec2(pc.view_x, pc.view_y));
    bool every_tile = work63[kWork63BurnArgs] == kTileCount;
    uint tile = every_tile ? gl_WorkGroupID.x : work63[kWork63BurnList + gl_WorkGroupID.x];
    uvec2 top = tile_group_invocation(tile, uvec2(gl_LocalInvocationID.x, 0u), kTileSize);
    bool wide_blobs = work63[kWork63WideBlobs] != 0u;
    uint h = work63[kWork63ReactHistory + tile];
    // With any blob asked for this step, every cell may lie in one.
    bool blobs = work63[kWork63Blobs] != 0u;
    uint noted = 0u;
    for (uint k = 0u; k < kTileSize; ++k) {
        uvec2 c = top + uvec2(0u, k);
        uint i = c.y * kGridW + c.x;
        uint cell = cells[i];
        if (blobs || left_out_of(c, h) || cell_burning(cell)) {
            noted |= 1u << k;
            continue;
        }
        uvec2 ext = cellsExt[i];
        finish_cell(i, tile, cell, ext, cell, ext, wide_blobs);
    }
    for (; noted != 0u; noted &= noted - 1u)
        burn_cell(top + uvec2(0u, uint(findLSB(noted))), tile, h, wide_blobs);
}

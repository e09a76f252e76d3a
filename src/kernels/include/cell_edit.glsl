#ifndef KR_CELL_EDIT_GLSL
#define KR_CELL_EDIT_GLSL
// What the paint, edits and explode_rays kernels share: putting a material
// into a window cell, the material facts they test, and the blast marks.
//
// Blast marks, ext word y bits 30 and 31 (free in the cell state layout):
// explode_rays only reads cells and ORs these bits in, so every ray of every
// explosion of the frame sees the window as it was before the blasts and the
// result does not depend on which group ran first; the edits kernel, the very
// next pass, turns a blasted cell into air, chars a scorched one, and clears
// both bits.
//
// Create mark, ext word y bits 18..29: index + 1 of the material a blasted
// cell becomes instead of air (a set-off explosive's create-cell material),
// 0 for air. explode_rays lowers it with compare-and-swap, so of several asks
// the lowest index stands whatever the order of the groups.
//
// Needs bind/cells.glsl, bind/cellsExt.glsl, bind/mats.glsl, bind/matTables.glsl.
#include "cell_state.glsl"
#include "fire_rules.glsl"
#include "material_record.glsl"

const uint kExtBlasted = 1u << 31;
const uint kExtScorched = 1u << 30;
const uint kExtCreateShift = 18u;
const uint kExtCreateMask = 0xFFFu << kExtCreateShift;
const uint kExtCreatedMax = 0xFFFu;  // materials from this index on cannot be asked for
// The largest disc a set-off explosive cell blasts round itself.
const float kSetOffRadiusMax = 32.0;

uint ext_created_plus_one(uvec2 ext) { return (ext.y & kExtCreateMask) >> kExtCreateShift; }

// The shade a new cell gets from its world position (the arena's pattern).
uint edit_shade(ivec2 world)
{
    return ((uint(world.x) * uint(-1862)) ^ (uint(world.y) * 318u)) >> 4 & 0xFFu;
}

ivec2 window_to_world(uvec2 c) { return ivec2(c) + ivec2(pc.view_x, pc.view_y); }

bool material_valid(int m) { return m >= 0 && uint(m) < material_count(); }

// A new cell of material m: fresh ext words, so it does not inherit the old
// cell's lifetime, fire or temperature.
void put_cell(inout uint cell, inout uvec2 ext, uint m, ivec2 world)
{
    cell = m == 0u ? 0u : cell_make(m, edit_shade(world));
    ext = uvec2(0u);
}

bool is_empty_or_gas(uint m)
{
    uint k = mat_kind(m);
    return m == 0u || k == kKindEmpty || k == kKindGas;
}

// Hit points of the fire word (bits 20..31 hold hp / 50).
float mat_hp(uint m) { return float(fire_word(m) >> 20) * 50.0; }

const uint kMatFlagIndestructible = 0x400u;

// The tag masks of matTables: bit k set when the material carries tag k.
uint mat_tag_mask(uint m) { return matTables[8u * material_count() + 1024u + m]; }

// The explosion row of the effect tables: type + 1, power, create-cell chance, damage.
vec4 mat_explosion_row(uint m)
{
    uint w = 1024u + 4u * m;
    return vec4(uintBitsToFloat(matTables[w]), uintBitsToFloat(matTables[w + 1u]),
                uintBitsToFloat(matTables[w + 2u]), uintBitsToFloat(matTables[w + 3u]));
}

// Sets a burnable cell on fire the way the react kernel lights one.
bool ignite_cell(inout uint cell, inout uvec2 ext)
{
    uint fw = fire_word(cell_material(cell));
    if (!fire_word_burnable(fw))
        return false;
    cell = cell_with_burning(cell, true);
    if (ext_fire_hp(ext) <= 0)
        ext = ext_with_fire_hp(ext, max(fire_word_hp(fw), 1));
    return true;
}

// A deterministic draw in [0, 1) for the world cell and edit record r.
float edit_chance(ivec2 world, uint r)
{
    return float(cell_hash(uvec2(world), pc.frame, int(r) + 16, pc.seed) >> 8) * (1.0 / 16777216.0);
}
#endif

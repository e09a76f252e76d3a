#ifndef KR_CELL_COLOUR_GLSL
#define KR_CELL_COLOUR_GLSL
// What a cell looks like: the fire palettes of matTables and whether a cell
// burns on screen. Needs cell_state.glsl, render_view.glsl and fire_rules.glsl.

// Palette regions of matTables (n materials): fire 8 x 6, fire glow 8 x 6,
// lava 6 x 6 entries of 0xFFRRGGBB, then one fire colour index per material.
uint fire_palette_at(uint n) { return 9u * n + 1024u; }
uint fire_glow_palette_at(uint n) { return 9u * n + 1072u; }
uint lava_palette_at(uint n) { return 9u * n + 1120u; }

uint fire_colour_index(uint m, uint n) { return min(matTables[9u * n + 1156u + m], 5u); }

// Whether the cell shows flames: a fire material, or a cell that burns.
bool shows_fire(uint cell, uint kind) { return kind == kKindFire || cell_burning(cell); }

// A flickering entry of a palette row: the column changes with the cell and
// every few ticks, so neighbouring flames never pulse together. An empty
// entry (a missing palette picture) gives a plain flame colour.
vec3 palette_colour(uint region, uint row, uint columns, uvec2 cell_pos, int frame)
{
    uint h = cell_hash(cell_pos, frame / 3, 7, 91);
    uint c = matTables[region + row * columns + h % columns];
    return c == 0u ? vec3(1.0, 0.55, 0.15) : argb_unpack(c).rgb;
}
#endif

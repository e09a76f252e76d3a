#ifndef KR_FIRE_RULES_GLSL
#define KR_FIRE_RULES_GLSL
// What the react and burn kernels read of a material's fire, heat and
// temperature transitions, and the two air bits they keep per cell.
//
// Air bits, ext word y bits 16 and 17 (free in the cell state layout): bit 16
// is set by a react phase whenever the cell was paired with an air cell in this
// speed step; the burn pass moves it to bit 17 and clears it. A cell "has
// oxygen" while either is set, so a cell sealed from air never holds them.
//
// Needs bind/mats.glsl and bind/matTables.glsl.
#include "cell_state.glsl"
#include "material_record.glsl"

const uint kExtAirNow = 1u << 16;
const uint kExtAirLast = 1u << 17;

bool ext_has_air(uvec2 ext) { return (ext.y & (kExtAirNow | kExtAirLast)) != 0u; }

uint fire_word(uint m) { return mat_record(m, 2u).z; }
uint heat_word(uint m) { return mat_record(m, 2u).w; }

int fire_word_hp(uint fw) { return int(fw << 16) >> 16; }
bool fire_word_burnable(uint fw) { return (fw & (1u << 16)) != 0u; }
bool fire_word_self_burning(uint fw) { return (fw & (1u << 17)) != 0u; }
bool fire_word_water(uint fw) { return (fw & (1u << 18)) != 0u; }
bool fire_word_needs_oxygen(uint fw) { return (fw & (1u << 19)) != 0u; }

uint heat_autoignition(uint hw) { return hw & 0xFFu; }
uint heat_of_fire(uint hw) { return (hw >> 8) & 0xFFu; }
uint heat_smoke_chance(uint hw) { return (hw >> 16) & 0xFFu; }
uint heat_flame_chance(uint hw) { return hw >> 24; }

// The material a burning cell of m becomes, and the smoke it gives off: its
// own rows of the effect table, else the engine's fire and smoke.
uint flame_material(uint m)
{
    uint n = material_count();
    uint own = uint(uintBitsToFloat(matTables[1024u + 4u * n + 2u * m]));
    return own > 0u ? own - 1u : material_tail().x;
}
uint smoke_material(uint m)
{
    uint n = material_count();
    uint own = uint(uintBitsToFloat(matTables[1024u + 4u * n + 2u * m + 1u]));
    return own > 0u ? own - 1u : material_tail().y;
}

// Cold (freeze) and warm (melt) words: chance << 16 | target index + 1.
uint cold_word(uint m) { return matTables[10u * material_count() + 68728u + 2u * m]; }
uint warm_word(uint m) { return matTables[10u * material_count() + 68728u + 2u * m + 1u]; }

// Heat a cell carries in ext y bits 0..15 is capped here.
const uint kMaxTemperature = 1000u;
#endif

#ifndef KR_CELL_STATE_GLSL
#define KR_CELL_STATE_GLSL
// What a window cell holds, for every cell kernel.
//
// The cell word (binding 0, `cells`):
//   bits  0..15  material index
//   bits 16..23  shade (the texture/colour variation the render picks)
//   bit  24      free
//   bit  25      flowing right: the sideways direction a liquid or gas keeps
//                moving in until it meets something it cannot enter
//   bit  26      free
//   bit  27      burning: the cell is on fire
//   bits 28..31  free
// (gpu/cell_word.h mirrors it for the host.)
//
// The ext words (binding 3, `cellsExt`, one uvec2 per cell):
//   x bits  0..15  lifetime left in speed steps; 0 = not started yet (the
//                  cell takes its material's lifetime on its first step)
//   x bits 16..31  fire hit points left, signed
//   y bits  0..15  temperature
//   y bits 16..17  air seen this step and last step (fire_rules.glsl: react
//                  sets bit 16 beside air, burn moves it to bit 17)
//   y bits 18..31  free
//
// Movement swaps a cell's word, ext words and both cell layers together, so
// everything above travels with the cell. A kernel that puts a new material
// into a cell writes its ext words as well (zero when it has nothing better),
// so the new cell does not inherit the old one's lifetime or fire state.

const uint kCellMaterialMask = 0xFFFFu;
const uint kCellShadeShift = 16u;
const uint kCellShadeMask = 0xFF0000u;
const uint kCellBurning = 1u << 27;
const uint kCellFlowRight = 1u << 25;

uint cell_material(uint cell) { return cell & kCellMaterialMask; }
uint cell_shade(uint cell) { return (cell & kCellShadeMask) >> kCellShadeShift; }
bool cell_burning(uint cell) { return (cell & kCellBurning) != 0u; }
bool cell_flows_right(uint cell) { return (cell & kCellFlowRight) != 0u; }

uint cell_make(uint material, uint shade) { return (material & kCellMaterialMask) | ((shade & 0xFFu) << kCellShadeShift); }
uint cell_with_burning(uint cell, bool on) { return on ? (cell | kCellBurning) : (cell & ~kCellBurning); }
uint cell_with_flow_right(uint cell, bool right) { return right ? (cell | kCellFlowRight) : (cell & ~kCellFlowRight); }

uint ext_lifetime(uvec2 ext) { return ext.x & 0xFFFFu; }
int ext_fire_hp(uvec2 ext) { return int(ext.x) >> 16; }
uint ext_temperature(uvec2 ext) { return ext.y & 0xFFFFu; }

uvec2 ext_with_lifetime(uvec2 ext, uint ticks) { return uvec2((ext.x & 0xFFFF0000u) | min(ticks, 0xFFFFu), ext.y); }
uvec2 ext_with_fire_hp(uvec2 ext, int hp)
{
    return uvec2((ext.x & 0xFFFFu) | (uint(clamp(hp, -32768, 32767)) << 16), ext.y);
}
uvec2 ext_with_temperature(uvec2 ext, uint t) { return uvec2(ext.x, (ext.y & 0xFFFF0000u) | min(t, 0xFFFFu)); }

// The movement fields of a material's GPU record (12 words, 3 uvec4 in `mats`).
const uint kKindStatic = 0x01u;
const uint kKindLiquid = 0x02u;
const uint kKindGas = 0x04u;
const uint kKindPowder = 0x0Au;  // a liquid_sand liquid: falls and piles
const uint kKindEmpty = 0x10u;
const uint kKindFire = 0x20u;
const uint kKindMask = 0x3Fu;

// The same deterministic random word for every cell of a pass: depends only on
// position, frame, pass and seed, never on thread timing.
uint cell_hash(uvec2 p, int frame, int pass, int seed)
{
    uint h = p.x * 0x8DA6B343u ^ p.y * 0xD8163841u ^ uint(frame) * 0xCB1AB31Fu ^ uint(pass) * 0x165667B1u
           ^ uint(seed) * 0x27D4EB2Fu;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}
#endif

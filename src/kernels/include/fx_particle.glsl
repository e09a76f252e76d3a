#ifndef KR_FX_PARTICLE_GLSL
#define KR_FX_PARTICLE_GLSL
// The effect particles of the ring (fx_event_ring.glsl) as particle_req and
// fx_particles keep them. Host records keep kind 0: visual events with words
// 32 and 40 zero, the spill's material particles with word 32 = 1 and word 40
// the material + 1. particle_req writes one record per request:
//   word 28  colour 0xRRGGBB; kFxEventFlagB (glowing) when the request glows
//   word 32  0
//   word 36  the request's kind (1, 2, 4, 5 or 6)
//   word 40  the material + 1 for the material particles (kinds 1, 5, 6), else 0
//   word 44  the request's flags (particle_request.glsl), bits 0-15
// A record with word 40 set is a material particle: where it stops (a cell
// it cannot enter, or the end of its life) it becomes a cell of its material,
// never over a cell that is not empty or gas. It then waits one frame in kind
// 3 with its material in word 32 bits 0-15, its kind before in word 44 bits
// 16-23 and the window cell it claimed as the float vel.x, while the claims
// of the frame decide which of the particles stopped at one cell puts it
// (work63_layout.glsl, kWork63FxWaiting).
// Needs bind/fxState.glsl, bind/cells.glsl, bind/mats.glsl and work63_layout.glsl.
#include "cell_state.glsl"
#include "material_record.glsl"
#include "particle_request.glsl"

const uint kFxPriorKindShift = 16u;
const uint kFxRequestFlagsMask = 0xFFFFu;
const uint kFxRaiseSearch = 8u;  // cells a forced particle looks upwards for room

bool fx_is_material(FxEvent e) { return e.material_plus_one != 0u; }
bool fx_forced(FxEvent e) { return (e.kernel_word & kParticleNotForced) == 0u; }
uint fx_claim_value(uint ring_index) { return kFxRingRecords - ring_index; }

// A material can go into the cell: it is empty or gas.
bool fx_room(uint cell)
{
    uint m = cell_material(cell);
    uint k = mat_kind(m);
    return m == 0u || k == kKindEmpty || k == kKindGas;
}

// The window cell of a world position; false outside the window.
bool fx_window_cell(vec2 pos, out uint index)
{
    vec2 w = floor(pos) - vec2(pc.view_x, pc.view_y);
    index = 0u;
    if (!all(greaterThanEqual(w, vec2(0.0))) || !all(lessThan(w, vec2(kGridW, kGridH))))
        return false;
    index = cell_index(ivec2(w));
    return true;
}
#endif

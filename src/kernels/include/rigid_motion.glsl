#ifndef KR_RIGID_MOTION_GLSL
#define KR_RIGID_MOTION_GLSL
// What rigid_solve and rigid_commit share: the two half-frame rounds of a
// tick, gravity, which bodies move, what a body hits, and the sums that the
// solve leaves in rigidBodiesAux for the commit. Include after
// rigid_body_access.glsl, bind/cells.glsl, bind/mats.glsl,
// bind/bodyCells.glsl and bind/rigidBodiesAux.glsl.
#include "material_record.glsl"

const float kRoundFrames = 0.5;               // two rounds a tick
const vec2 kGravity = vec2(0.0, 1.0 / 30.0);  // pixels per frame squared

// The solve's sums per record in rigidBodiesAux, at the record's own words:
// velocity change, turn change, push out of the cells, contacts.
const uint kAuxDv = 0u;
const uint kAuxDomega = 2u;
const uint kAuxPush = 3u;
const uint kAuxContacts = 5u;

float aux_float(uint r, uint word) { return uintBitsToFloat(rigidBodiesAux[rigid_word(r, word)]); }
void aux_set_float(uint r, uint word, float v) { rigidBodiesAux[rigid_word(r, word)] = floatBitsToUint(v); }

// A body moves while it is live, awake and not nailed, and the whole of it
// lies inside the window (outside it there are no cells to stand on).
bool body_moves(uint r, out uint shape)
{
    if (!rb_live(r) || !rb_shape(r, shape))
        return false;
    if ((rb_uint(r, kRbFlags) & (kRigidAsleep | kRigidNailed)) != 0u)
        return false;
    vec2 p = rb_vec2(r, kRbX) - vec2(pc.view_x, pc.view_y);
    float reach = rs_float(shape, kRsRadius) + 2.0;
    return all(greaterThanEqual(p - reach, vec2(0.0))) && all(lessThan(p + reach, vec2(kGridW, kGridH)));
}

// Whether record r hits window cell p: static cells, powder unless the body
// sinks through sand, and the cells that other bodies held last tick.
bool hits_cell(uint r, bool sinks, ivec2 p)
{
    if (!in_window(p))
        return true;
    uint i = cell_index(p);
    uint held = bodyCells[i];
    if (held != 0u && held != r + 1u)
        return true;
    uint kind = mat_kind(cell_material(cells[i]));
    return kind == kKindStatic || (kind == kKindPowder && !sinks);
}
#endif

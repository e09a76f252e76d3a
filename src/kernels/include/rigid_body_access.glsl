#ifndef KR_RIGID_BODY_ACCESS_GLSL
#define KR_RIGID_BODY_ACCESS_GLSL
// Reading and writing the rigid-body records (binding 31) and their shapes
// (binding 30) by field. Include after bind/rigidBodies.glsl and
// bind/rigidShapesGpu.glsl; the window helpers also after pc.glsl and
// common.glsl.
#include "rigid_body_record.glsl"

uint rigid_count() { return min(rigidBodies[0], kRigidBodiesMax); }
uint rb_uint(uint r, uint word) { return rigidBodies[rigid_word(r, word)]; }
float rb_float(uint r, uint word) { return uintBitsToFloat(rigidBodies[rigid_word(r, word)]); }
vec2 rb_vec2(uint r, uint word) { return vec2(rb_float(r, word), rb_float(r, word + 1u)); }
void rb_set_uint(uint r, uint word, uint v) { rigidBodies[rigid_word(r, word)] = v; }
void rb_set_float(uint r, uint word, float v) { rigidBodies[rigid_word(r, word)] = floatBitsToUint(v); }
void rb_set_vec2(uint r, uint word, vec2 v)
{
    rb_set_float(r, word, v.x);
    rb_set_float(r, word + 1u, v.y);
}
bool rb_live(uint r) { return (rb_uint(r, kRbFlags) & kRigidFree) == 0u; }

// Whether a live record below r has the same owner slot: then r is not the
// first record of its owner.
bool owner_has_lower_record(uint r, uint owner)
{
    for (uint k = 0u; k < r; ++k)
        if (rb_uint(k, kRbOwner) == owner && rb_live(k))
            return true;
    return false;
}

// The record's shape slot, or false when it names none.
bool rb_shape(uint r, out uint shape)
{
    int s = int(rb_uint(r, kRbShape));
    shape = uint(s);
    return s >= 0 && uint(s) < kRigidShapesMax;
}
uint rs_uint(uint shape, uint word) { return rigidShapesGpu[shape_word(shape, word)]; }
float rs_float(uint shape, uint word) { return uintBitsToFloat(rigidShapesGpu[shape_word(shape, word)]); }
ivec2 rs_size(uint shape) { return ivec2(int(rs_uint(shape, kRsWidth)), int(rs_uint(shape, kRsHeight))); }
vec2 rs_centroid(uint shape) { return vec2(rs_float(shape, kRsCentroidX), rs_float(shape, kRsCentroidY)); }
bool rs_solid(uint shape, uint pixel) { return rigidShapesGpu[rs_uint(shape, kRsMaskWord) + pixel] != 0u; }
// Outline point k, relative to the centroid.
vec2 rs_outline(uint shape, uint k)
{
    uint o = rs_uint(shape, kRsOutlineWord) + 2u * k;
    return uintBitsToFloat(uvec2(rigidShapesGpu[o], rigidShapesGpu[o + 1u]));
}

// v turned by angle (x right, y down).
vec2 rotated(vec2 v, float angle)
{
    float c = cos(angle), s = sin(angle);
    return vec2(c * v.x - s * v.y, s * v.x + c * v.y);
}
// World position of mask point m of a body whose centroid c lies at pos.
vec2 body_point(vec2 pos, float angle, vec2 c, vec2 m) { return pos + rotated(m - c, angle); }

// Mass and moment of inertia of a body in pixel units: the solid pixels and
// their second moment, times the density.
float body_mass(uint r, uint shape) { return max(rs_float(shape, kRsPixelCount) * rb_float(r, kRbDensity), 0.001); }
float body_inertia(uint r, uint shape) { return max(rs_float(shape, kRsMoment) * rb_float(r, kRbDensity), 0.001); }

// 2-D cross product: the turn that a push b at arm a gives.
float cross2(vec2 a, vec2 b) { return a.x * b.y - a.y * b.x; }

void wake_body(uint r)
{
    rb_set_uint(r, kRbFlags, rb_uint(r, kRbFlags) & ~kRigidAsleep);
    rb_set_uint(r, kRbSleepTimer, 0u);
}

// The window cells [lo, hi) that a body's mask rectangle can touch, clipped
// to the window; empty when lo is not below hi.
void body_window_box(vec2 pos, float angle, vec2 c, ivec2 size, out ivec2 lo, out ivec2 hi)
{
    vec2 a = body_point(pos, angle, c, vec2(0.0)), b = body_point(pos, angle, c, vec2(size.x, 0.0));
    vec2 d = body_point(pos, angle, c, vec2(0.0, size.y)), e = body_point(pos, angle, c, vec2(size));
    vec2 view = vec2(pc.view_x, pc.view_y);
    lo = max(ivec2(floor(min(min(a, b), min(d, e)) - view)), ivec2(0));
    hi = min(ivec2(floor(max(max(a, b), max(d, e)) - view)) + ivec2(1), ivec2(kGridW, kGridH));
}

// The mask pixel under window cell p, or false when the cell's centre lies
// outside the mask or on an empty pixel.
bool mask_pixel_at(uint shape, vec2 pos, float angle, vec2 c, ivec2 size, ivec2 p, out uint pixel)
{
    vec2 world = vec2(p + ivec2(pc.view_x, pc.view_y)) + 0.5;
    ivec2 m = ivec2(floor(rotated(world - pos, -angle) + c));
    pixel = uint(m.y * size.x + m.x);
    return all(greaterThanEqual(m, ivec2(0))) && all(lessThan(m, size)) && rs_solid(shape, pixel);
}
#endif

#version 450
// Kernel "rigid_raster": one group per rigid-body record. Every window cell
// whose centre lies on a solid pixel of a live body gets the record + 1 in
// bodyCells (the highest record where bodies overlap); the recording has
// zeroed bodyCells before. The lanes stride over the cells of the body's
// rotated mask rectangle, so a turned body leaves no holes. A body cell
// stamps its tile (tile_activity.glsl): the cells around it move again when
// the body comes and in the ticks after it leaves.
#include "common.glsl"
#include "pc.glsl"
#include "bind/rigidShapesGpu.glsl"
#include "bind/rigidBodies.glsl"
#include "bind/rigidBodiesAux.glsl"
#include "bind/bodyCells.glsl"
#include "bind/cells.glsl"
#include "bind/work63.glsl"
#include "rigid_body_access.glsl"
#include "tile_activity.glsl"

KR_RECORD_GROUP

void main()
{
    uint r = gl_WorkGroupID.x;
    uint shape;
    if (r >= rigid_count() || !rb_live(r) || !rb_shape(r, shape))
        return;
    vec2 pos = rb_vec2(r, kRbX);
    float angle = rb_float(r, kRbAngle);
    vec2 c = rs_centroid(shape);
    ivec2 size = rs_size(shape);
    ivec2 lo, hi;
    body_window_box(pos, angle, c, size, lo, hi);
    if (any(greaterThanEqual(lo, hi)))
        return;
    int w = hi.x - lo.x;
    uint cells_in_box = uint(w * (hi.y - lo.y));
    for (uint i = gl_LocalInvocationID.x; i < cells_in_box; i += gl_WorkGroupSize.x) {
        ivec2 p = lo + ivec2(int(i) % w, int(i) / w);
        uint pixel;
        if (mask_pixel_at(shape, pos, angle, c, size, p, pixel)) {
            atomicMax(bodyCells[cell_index(p)], r + 1u);
            tile_touch(cell_index(p));
        }
    }
}

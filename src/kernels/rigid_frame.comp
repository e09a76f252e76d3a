#version 450
// Kernel "rigid_frame": one invocation per rigid-body record. The first live
// record of each owner slot carries the slot's Ent record along, so sprites
// draws the body where the physics put it: the slot's position becomes the
// body's origin (the pivot, rotated about the centroid) and a.z its angle.
#include "common.glsl"
#include "pc.glsl"
#include "bind/rigidShapesGpu.glsl"
#include "bind/rigidBodies.glsl"
#include "bind/rigidBodiesAux.glsl"
#include "bind/work41.glsl"
#include "bind/ctrl.glsl"
#include "bind/ents.glsl"
#include "ctrl_record.glsl"
#include "entity_table.glsl"
#include "rigid_body_access.glsl"

KR_RECORD_GROUP

void main()
{
    uint r = gl_GlobalInvocationID.x;
    uint shape;
    if (r >= rigid_count() || !rb_live(r) || !rb_shape(r, shape))
        return;
    uint owner = rb_uint(r, kRbOwner);
    if (owner >= min(ctrl[kCtrlEntitySlots], kEntitySlots) || (ents[owner].st.w & kEntFreed) != 0)
        return;
    if (owner_has_lower_record(r, owner))
        return;
    float angle = rb_float(r, kRbAngle);
    vec2 origin = body_point(rb_vec2(r, kRbX), angle, rs_centroid(shape), rb_vec2(r, kRbPivotX));
    ents[owner].a.xyz = vec3(origin, angle);
}

#version 450
// Kernel "rigid_solve": one group per rigid-body record, one round of the
// GPU rigid bodies. The body is moved ahead by half a frame with gravity;
// every outline point (pushed half a pixel outward, to the pixel's edge)
// that then lies in a cell the body hits is a contact. Its normal points
// away from the hit cells around it, its depth is the way out along the
// normal; the contact's impulse stops the point's approach (with the body's
// restitution when it comes fast) and its sliding up to the friction limit.
// The lanes share the outline points and sum impulses, pushes and contacts
// into the record's words of rigidBodiesAux for rigid_commit.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/rigidShapesGpu.glsl"
#include "bind/rigidBodies.glsl"
#include "bind/rigidBodiesAux.glsl"
#include "bind/bodyCells.glsl"
#include "bind/work41.glsl"
#include "rigid_body_access.glsl"
#include "rigid_motion.glsl"

KR_RECORD_GROUP

const float kBounceFrom = 0.2;  // approach speed (pixels per frame) from which a contact bounces
const int kDepthCells = 4;      // cells searched along the normal for the way out

shared vec4 sums[64];    // velocity change x, y, turn change, contacts
shared vec2 pushes[64];

// Away from the hit cells of the 5 x 5 around p, or (0, 0) when they are balanced.
vec2 contact_normal(uint r, bool sinks, ivec2 p)
{
    vec2 n = vec2(0.0);
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if ((dx != 0 || dy != 0) && hits_cell(r, sinks, p + ivec2(dx, dy)))
                n -= vec2(dx, dy) / float(dx * dx + dy * dy);
    float len = length(n);
    return len > 1e-4 ? n / len : vec2(0.0);
}

// Distance from q along n to the first cell the body does not hit, walking
// the cells the ray crosses; kDepthCells cells at most.
float depth_along(uint r, bool sinks, vec2 q, vec2 n)
{
    ivec2 cell = ivec2(floor(q));
    ivec2 step_dir = ivec2(sign(n));
    vec2 inv = vec2(abs(n.x) > 1e-6 ? 1.0 / abs(n.x) : 1e30, abs(n.y) > 1e-6 ? 1.0 / abs(n.y) : 1e30);
    vec2 next = vec2(n.x > 0.0 ? float(cell.x + 1) - q.x : q.x - float(cell.x),
                     n.y > 0.0 ? float(cell.y + 1) - q.y : q.y - float(cell.y)) *
                inv;
    float t = 0.0;
    for (int k = 0; k < kDepthCells; ++k) {
        if (next.x < next.y) {
            t = next.x;
            next.x += inv.x;
            cell.x += step_dir.x;
        } else {
            t = next.y;
            next.y += inv.y;
            cell.y += step_dir.y;
        }
        if (!hits_cell(r, sinks, cell))
            return t;
    }
    return t;
}

void main()
{
    uint r = gl_WorkGroupID.x;
    uint lane = gl_LocalInvocationID.x;
    uint shape;
    if (r >= rigid_count() || !body_moves(r, shape))
        return;
    bool sinks = (rb_uint(r, kRbFlags) & kRigidSink) != 0u;
    vec2 v = rb_vec2(r, kRbVx) + kGravity * kRoundFrames;
    float omega = rb_float(r, kRbOmega);
    vec2 pos = rb_vec2(r, kRbX) + v * kRoundFrames;
    float angle = rb_float(r, kRbAngle) + omega * kRoundFrames;
    float inv_mass = 1.0 / body_mass(r, shape);
    float inv_inertia = 1.0 / body_inertia(r, shape);
    float restitution = rb_float(r, kRbRestitution);
    float friction = rb_float(r, kRbFriction);
    vec2 view = vec2(pc.view_x, pc.view_y);

    vec4 sum = vec4(0.0);
    vec2 push = vec2(0.0);
    uint points = min(rs_uint(shape, kRsOutlinePoints), uint(kRigidOutlineMax));
    for (uint k = lane; k < points; k += gl_WorkGroupSize.x) {
        vec2 o = rs_outline(shape, k);
        float len = length(o);
        vec2 arm = rotated(len > 1e-4 ? o * (1.0 + 0.5 / len) : o, angle);
        vec2 q = pos + arm - view;
        ivec2 cell = ivec2(floor(q));
        if (!hits_cell(r, sinks, cell))
            continue;
        vec2 n = contact_normal(r, sinks, cell);
        if (n == vec2(0.0))
            n = len > 1e-4 ? -normalize(arm) : vec2(0.0, -1.0);
        push += depth_along(r, sinks, q, n) * n;
        sum.w += 1.0;
        vec2 vp = v + omega * vec2(-arm.y, arm.x);
        float vn = dot(vp, n);
        if (vn >= 0.0)
            continue;
        float e = vn < -kBounceFrom ? restitution : 0.0;
        float rn = cross2(arm, n);
        float jn = -(1.0 + e) * vn / (inv_mass + rn * rn * inv_inertia);
        vec2 t = vec2(-n.y, n.x);
        float rt = cross2(arm, t);
        float jt = -dot(vp, t) / (inv_mass + rt * rt * inv_inertia);
        jt = clamp(jt, -friction * jn, friction * jn);
        vec2 j = jn * n + jt * t;
        sum.xy += j * inv_mass;
        sum.z += cross2(arm, j) * inv_inertia;
    }
    sums[lane] = sum;
    pushes[lane] = push;
    barrier();
    for (uint half_ = gl_WorkGroupSize.x / 2u; half_ > 0u; half_ /= 2u) {
        if (lane < half_) {
            sums[lane] += sums[lane + half_];
            pushes[lane] += pushes[lane + half_];
        }
        barrier();
    }
    if (lane != 0u)
        return;
    aux_set_float(r, kAuxDv, sums[0].x);
    aux_set_float(r, kAuxDv + 1u, sums[0].y);
    aux_set_float(r, kAuxDomega, sums[0].z);
    aux_set_float(r, kAuxPush, pushes[0].x);
    aux_set_float(r, kAuxPush + 1u, pushes[0].y);
    aux_set_float(r, kAuxContacts, sums[0].w);
}

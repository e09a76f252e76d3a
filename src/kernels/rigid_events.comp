#version 450
// Kernel "rigid_events": one invocation per rigid-body record, dispatched
// only while the kernels move the bodies. It keeps the pose the frame starts
// from as the previous pose and applies the frame's events of fxXev that
// reach the body, in their order: steering of its owner slot (the velocity
// blended toward a target), impulses on the owner slot's first live record,
// and blasts, which push every body within reach of the shape's radius plus
// the blast radius, nailed ones too. Every body an event reaches wakes up.
#include "common.glsl"
#include "pc.glsl"
#include "bind/rigidShapesGpu.glsl"
#include "bind/rigidBodies.glsl"
#include "bind/rigidBodiesAux.glsl"
#include "bind/fxXev.glsl"
#include "bind/work41.glsl"
#include "rigid_body_access.glsl"

KR_RECORD_GROUP

const float kPerSecondToPerFrame = 10.0 / 60.0;  // world units per second to pixels per frame

// The event's slot for codes at most base: -code + base, rounded.
int event_slot(float code, float base) { return int(round(base - code)); }

void main()
{
    uint r = gl_GlobalInvocationID.x;
    uint shape;
    if (r >= rigid_count() || !rb_live(r) || !rb_shape(r, shape))
        return;
    vec2 pos = rb_vec2(r, kRbX);
    float angle = rb_float(r, kRbAngle);
    rb_set_vec2(r, kRbPrevX, pos);
    rb_set_float(r, kRbPrevAngle, angle);

    int owner = int(rb_uint(r, kRbOwner));
    vec2 v = rb_vec2(r, kRbVx);
    float omega = rb_float(r, kRbOmega);
    float mass = body_mass(r, shape);
    float arm = body_inertia(r, shape) / mass;  // squared radius of gyration
    float reach = rs_float(shape, kRsRadius);
    bool woken = false;
    uint n = min(xevCount, kProjectileEventsMax);
    for (uint i = 0u; i < n; ++i) {
        vec4 e = xev[i];
        float code = e.z;
        if (code <= kXevBodyVelocity) {
            if (event_slot(code, kXevBodyVelocity) == owner) {
                vec2 target = unpackHalf2x16(floatBitsToUint(e.w));
                vec2 per_six = v * 6.0;
                v = (per_six + (target - per_six) * e.x / 6.0) / 6.0;
                woken = true;
            }
        } else if (code <= kXevBodyImpulse) {
            if (event_slot(code, kXevBodyImpulse) == owner && !owner_has_lower_record(r, uint(owner))) {
                vec2 dv = unpackHalf2x16(floatBitsToUint(e.w)) / mass * kPerSecondToPerFrame;
                v += dv;
                omega += cross2(e.xy - pos, dv) / arm;
                woken = true;
            }
        } else if (code == kXevTwinNeeded || code == kXevTwinEnded || code == kXevScriptShot) {
            ++i;  // the second record goes with it
        } else if (code >= kXevExplosionBelow) {
            // A blast: one strength in lane 3, or the edge and the centre
            // strength in the second record of a projectile's explosion.
            vec2 strength = vec2(0.0, e.w);
            if (e.w < kXevExplosionBelow) {
                if (i + 1u >= n)
                    continue;
                strength = xev[++i].xy;
            }
            vec2 d = pos - e.xy - vec2(0.0, 2.0);  // the blast centre counts 2 pixels lower
            float dist = length(d), range = reach + code;
            if (dist > range)
                continue;
            float near = max(0.0, 1.0 - dist / range);
            float k = (strength.x + (strength.y - strength.x) * near) / sqrt(max(mass, 1.0) / 20.0);
            vec2 dir = dist <= 0.001 ? vec2(0.0, -1.0) : d / dist;
            v += k * dir;
            omega += (dir.x > 0.0 ? 1.0 : -1.0) * k * 0.05;
            woken = true;
        }
    }
    if (!woken)
        return;
    rb_set_vec2(r, kRbVx, v);
    rb_set_float(r, kRbOmega, omega);
    wake_body(r);
}

#version 450
// Kernel "rigid_commit": one invocation per rigid-body record, the end of a
// round of the GPU rigid bodies. A moving body takes gravity and the mean of
// its contacts' impulses and pushes (rigid_solve), its damping, and moves on
// by half a frame. A body that hardly moves counts rounds in sleep_timer;
// after kSleepRounds of them it falls asleep and stops, until an event wakes
// it.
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

const float kPushShare = 0.8;        // share of the mean push out of the cells taken per round
const float kRestSpeed = 0.05;       // pixels per frame
const float kRestTurn = 0.005;       // radians per frame
const uint kSleepRounds = 60u;       // half a second at rest
const float kFramesPerSecond = 60.0;

void main()
{
    uint r = gl_GlobalInvocationID.x;
    uint shape;
    if (r >= rigid_count() || !body_moves(r, shape))
        return;
    vec2 v = rb_vec2(r, kRbVx) + kGravity * kRoundFrames;
    float omega = rb_float(r, kRbOmega);
    vec2 pos = rb_vec2(r, kRbX);
    float contacts = aux_float(r, kAuxContacts);
    if (contacts > 0.0) {
        v += vec2(aux_float(r, kAuxDv), aux_float(r, kAuxDv + 1u)) / contacts;
        omega += aux_float(r, kAuxDomega) / contacts;
        pos += vec2(aux_float(r, kAuxPush), aux_float(r, kAuxPush + 1u)) / contacts * kPushShare;
    }
    float seconds = kRoundFrames / kFramesPerSecond;
    v /= 1.0 + seconds * rb_float(r, kRbLinearDamping);
    omega /= 1.0 + seconds * rb_float(r, kRbAngularDamping);
    pos += v * kRoundFrames;
    float angle = rb_float(r, kRbAngle) + omega * kRoundFrames;

    uint timer = rb_uint(r, kRbSleepTimer);
    // In the air a body gains kRestSpeed in three rounds: only a body held up
    // stays below it for long.
    bool resting = length(v) < kRestSpeed && abs(omega) < kRestTurn;
    timer = resting ? timer + 1u : 0u;
    if (timer >= kSleepRounds) {
        v = vec2(0.0);
        omega = 0.0;
        rb_set_uint(r, kRbFlags, rb_uint(r, kRbFlags) | kRigidAsleep);
    }
    rb_set_uint(r, kRbSleepTimer, timer);
    rb_set_vec2(r, kRbX, pos);
    rb_set_float(r, kRbAngle, angle);
    rb_set_vec2(r, kRbVx, v);
    rb_set_float(r, kRbOmega, omega);
}

#version 450
// Kernel "particle_req": one group of 64 lanes, every frame, before
// fx_particles (fx_particle.glsl). First it settles last tick's cell claims:
// of the material particles that stopped at one window cell the one with the
// lowest ring index puts its material there when the cell still has room; a
// forced loser moves on (it looks for room above itself when it stops again),
// the others are dropped. Then the claimed words are cleared, and the frame's
// partReq requests become ring records at consecutive slots from the cursor
// fcnt[3], in request order, so the same requests take the same slots in
// every run, and fx_particles' gate opens (fx_gates.glsl). It runs over its
// own gate, which the claims open, unless the frame has requests.
#include "common.glsl"
#include "pc.glsl"
#include "bind/partReq.glsl"
#include "bind/cells.glsl"
#include "bind/cellsExt.glsl"
#include "bind/mats.glsl"
#include "bind/matTables.glsl"
#include "bind/fxState.glsl"
#include "work63_layout.glsl"
#include "cell_edit.glsl"
#include "fx_particle.glsl"
#include "tile_activity.glsl"
#include "fx_gates.glsl"

KR_RECORD_GROUP

const uint kFcntParticleCursor = 3u;  // the next ring slot of a request

shared uint s_cursor;

void settle(uint entry)
{
    uint r = work63[kWork63FxWaitingList + 2u * entry];
    uint claimed = work63[kWork63FxWaitingList + 2u * entry + 1u];
    FxEvent e = fxRing[r];
    // A host record may have taken the slot since.
    if (e.kind != kFxEventWaitingKind || uint(e.vel.x) != claimed)
        return;
    uint i;
    bool won = work63[kWork63FxClaims + claimed] == fx_claim_value(r);
    if (won && fx_window_cell(e.pos, i) && fx_room(cells[i])) {
        ivec2 w = ivec2(floor(e.pos));
        cells[i] = cell_make(e.material_word & kCellMaterialMask, edit_shade(w));
        cellsExt[i] = uvec2(0u);
        tile_touch(i);
        fxRing[r].life = 0.0;
        return;
    }
    if (!fx_forced(e)) {
        fxRing[r].life = 0.0;
        return;
    }
    fxRing[r].kind = (e.kernel_word >> kFxPriorKindShift) & 0xFFu;
    fxRing[r].kernel_word = e.kernel_word & kFxRequestFlagsMask;
    fxRing[r].material_word = 0u;
    fxRing[r].vel = vec2(0.0);
}

FxEvent record_of(ParticleRequest q)
{
    bool material = (q.kind == kParticleEmitted || q.kind == kParticleEmittedCell || q.kind == kParticleMaterial) &&
                    q.material >= 0 && uint(q.material) < material_count();
    FxEvent e;
    e.pos = q.pos;
    e.vel = q.vel;
    e.life = q.lifetime;
    e.life_at_birth = q.lifetime;
    e.gravity = q.gravity;
    e.colour = (q.colour & kFxEventColourMask) | ((q.flags & kParticleGlows) != 0u ? kFxEventFlagB : 0u);
    e.material_word = 0u;
    // The waiting kind is the kernels' own.
    e.kind = q.kind == int(kFxEventWaitingKind) ? uint(kParticleCosmetic) : uint(q.kind);
    e.material_plus_one = material ? uint(q.material) + 1u : 0u;
    e.kernel_word = q.flags & kFxRequestFlagsMask;
    return e;
}

void main()
{
    uint lane = gl_LocalInvocationID.x;
    uint waiting = min(work63[kWork63FxWaiting], kWork63FxWaitingMax);
    if (lane == 0u)
        s_cursor = fcnt[kFcntParticleCursor];
    for (uint k = lane; k < waiting; k += gl_WorkGroupSize.x)
        settle(k);
    memoryBarrierBuffer();
    barrier();
    for (uint k = lane; k < waiting; k += gl_WorkGroupSize.x)
        work63[kWork63FxClaims + work63[kWork63FxWaitingList + 2u * k + 1u]] = 0u;

    uint count = min(partReqCount, kParticleRequestsMax);
    uint cursor = s_cursor;
    for (uint k = lane; k < count; k += gl_WorkGroupSize.x)
        fxRing[(cursor + k) % kFxRingRecords] = record_of(partReqs[k]);
    memoryBarrierBuffer();
    barrier();
    if (lane == 0u) {
        work63[kWork63FxWaiting] = 0u;
        fcnt[kFcntParticleCursor] = (cursor + count) % kFxRingRecords;
        if (count != 0u)
            write_group_counts(fx_gate(kFxGateParticles, false), kFxParticleGroups);
    }
}

#version 450
// Kernel "fx_particles": moves, ages and draws the live records (life > 0) of
// the effect-particle ring (fx_particle.glsl). Lane L of the dispatch walks
// the records L, L + lanes, L + 2 lanes, ...: a mask of the live ones, then a
// loop over its bits, so a nearly empty ring costs a load per record.
// On ticks (pass_ 0) a record falls by its gravity and moves by its velocity
// in steps of at most one cell; one that collides with cells (request flag
// bit 0 clear) stops before a cell that is not empty or gas. A visual record
// then rests there; a material record claims its cell (or, forced, the
// nearest cell with room up to kFxRaiseSearch above it) and waits, and so
// does one whose life ends; a record that cannot claim is dropped. Paused
// frames (pass_ 1) only draw. Every live record draws its cell into
// spriteLayer0 with atomicMax: its colour, its alpha (255 minus request flag
// bits 8-15) faded by life over life at birth unless flag bit 3 is set, and
// glowing when its colour word has kFxEventFlagB. It runs over its gate
// (fx_gates.glsl) while the ring has live records or new requests.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/fxState.glsl"
#include "work63_layout.glsl"
#include "sprite_layers.glsl"
#include "fx_particle.glsl"
#include "fx_gates.glsl"

KR_RECORD_GROUP

const float kMaxSteps = 16.0;  // cells a record moves at most per tick

bool blocked(vec2 pos)
{
    uint i;
    return fx_window_cell(pos, i) && !fx_room(cells[i]);
}

// The stopped material record r at e.pos claims a cell with room, or is dropped.
void claim(uint r, inout FxEvent e)
{
    uint i;
    if (!fx_window_cell(e.pos, i)) {
        e.life = 0.0;
        return;
    }
    uint raise = fx_forced(e) ? kFxRaiseSearch : 0u;
    uint up = 0u;
    while (up < raise && !fx_room(cells[i]) && i >= kGridW) {
        i -= kGridW;
        ++up;
    }
    if (!fx_room(cells[i])) {
        e.life = 0.0;
        return;
    }
    uint entry = atomicAdd(work63[kWork63FxWaiting], 1u);
    if (entry >= kWork63FxWaitingMax) {
        e.life = 0.0;
        return;
    }
    work63[kWork63FxWaitingList + 2u * entry] = r;
    work63[kWork63FxWaitingList + 2u * entry + 1u] = i;
    write_group_counts(fx_gate(kFxGateSettle, true), 1u);
    atomicMax(work63[kWork63FxClaims + i], fx_claim_value(r));
    e.pos = vec2(float(i % kGridW) + float(pc.view_x), float(i / kGridW) + float(pc.view_y)) + 0.5;
    e.vel = vec2(float(i), 0.0);
    e.life = max(e.life, 1.0);
    e.material_word = e.material_plus_one - 1u;
    e.kernel_word = (e.kernel_word & kFxRequestFlagsMask) | (e.kind << kFxPriorKindShift);
    e.kind = kFxEventWaitingKind;
}

void step(uint r, inout FxEvent e)
{
    e.vel.y += e.gravity;
    bool collides = (e.kernel_word & kParticleNoCellCollision) == 0u;
    float n = clamp(ceil(max(abs(e.vel.x), abs(e.vel.y))), 1.0, kMaxSteps);
    vec2 d = e.vel / n;
    bool stopped = false;
    for (float s = 0.0; s < n && !stopped; s += 1.0) {
        vec2 next = e.pos + d;
        stopped = collides && blocked(next);
        if (!stopped)
            e.pos = next;
    }
    if (stopped)
        e.vel = vec2(0.0);
    e.life -= 1.0;
    if (fx_is_material(e) && (stopped || e.life <= 0.0))
        claim(r, e);
}

void draw(FxEvent e)
{
    uint i;
    if (!fx_window_cell(e.pos, i))
        return;
    float alpha = float(255u - ((e.kernel_word >> kParticleTransparencyShift) & 0xFFu));
    if ((e.kernel_word & kParticleNoFade) == 0u && e.life_at_birth > 0.0)
        alpha *= clamp(e.life / e.life_at_birth, 0.0, 1.0);
    uint opacity = uint(alpha) >> 2;
    if (opacity != 0u)
        atomicMax(spriteLayer0[i], sprite_word(e.colour, opacity, (e.colour & kFxEventFlagB) != 0u));
}

void main()
{
    uint lanes = gl_NumWorkGroups.x * gl_WorkGroupSize.x;
    uint strides = (kFxRingRecords + lanes - 1u) / lanes;
    uint lane = gl_GlobalInvocationID.x;
    bool lives = false;  // a record lives on into the next frame
    for (uint first = 0u; first < strides; first += 32u) {
        uint todo = 0u;
        for (uint k = 0u; k < 32u && first + k < strides; ++k) {
            uint r = lane + (first + k) * lanes;
            todo |= r < kFxRingRecords && fxRing[r].life > 0.0 ? 1u << k : 0u;
        }
        while (todo != 0u) {
            uint r = lane + (first + uint(findLSB(todo))) * lanes;
            todo &= todo - 1u;
            FxEvent e = fxRing[r];
            if (pc.pass_ == 0 && e.kind != kFxEventWaitingKind) {
                step(r, e);
                fxRing[r] = e;
            }
            if (e.life > 0.0) {
                draw(e);
                lives = true;
            }
        }
    }
    if (lives)
        write_group_counts(fx_gate(kFxGateParticles, true), kFxParticleGroups);
}

#version 450
// Kernel "rigid_burn": one group per rigid-body record, its lanes striding
// over the pixels of the body's mask. A solid pixel of a burnable body (the
// owner slot's material, ex5.z - 1) lights when the world cell under it or
// one beside it burns, or when a pixel beside it in the mask has burned for
// kSpreadTicks; a burning pixel ages one step a tick, fades, and after the
// slot's fire hit points (ex5.x) in ticks burns out and is reported to the
// host in the control block. A pixel's state is its word in the record's
// block of work41; pixels from index kBodyPixelBlockWords on have none and
// never burn. Word kRbKernelWord tells whether the body burns.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/rigidShapesGpu.glsl"
#include "bind/rigidBodies.glsl"
#include "bind/rigidBodiesAux.glsl"
#include "bind/bodyCells.glsl"
#include "bind/matTables.glsl"
#include "bind/fxXev.glsl"
#include "bind/work41.glsl"
#include "bind/ents.glsl"
#include "bind/ctrl.glsl"
#include "ctrl_record.glsl"
#include "cell_state.glsl"
#include "entity_table.glsl"
#include "fire_rules.glsl"
#include "rigid_body_access.glsl"

KR_RECORD_GROUP

const uint kSpreadTicks = 8u;

// The states at the start of the tick, so every pixel sees its neighbours
// as they were whatever order the lanes run in.
shared uint states[kBodyPixelBlockWords];
shared uint burning_pixels;

bool burning_since(uint state, uint ticks)
{
    return (state & kBodyPixelBurning) != 0u && (state & kBodyPixelAgeMask) >= ticks;
}

bool cell_burns_at(ivec2 p) { return in_window(p) && cell_burning(cells[cell_index(p)]); }

// Whether fire touches the pixel at (col, row) from the world or the mask.
bool catches_fire(ivec2 m, ivec2 size, vec2 pos, float angle, vec2 c)
{
    ivec2 p = ivec2(floor(body_point(pos, angle, c, vec2(m) + 0.5))) - ivec2(pc.view_x, pc.view_y);
    if (cell_burns_at(p) || cell_burns_at(p + ivec2(1, 0)) || cell_burns_at(p - ivec2(1, 0)) ||
        cell_burns_at(p + ivec2(0, 1)) || cell_burns_at(p - ivec2(0, 1)))
        return true;
    const ivec2 beside[4] = ivec2[4](ivec2(1, 0), ivec2(-1, 0), ivec2(0, 1), ivec2(0, -1));
    for (int k = 0; k < 4; ++k) {
        ivec2 q = m + beside[k];
        uint i = uint(q.y * size.x + q.x);
        if (all(greaterThanEqual(q, ivec2(0))) && all(lessThan(q, size)) && i < kBodyPixelBlockWords &&
            burning_since(states[i], kSpreadTicks))
            return true;
    }
    return false;
}

// A report slot for the burnt pixel, or false when the frame's 256 are taken.
bool report_burnt(uint r, uint pixel)
{
    uint k = atomicAdd(ctrl[kBurntReportCountWord], 1u);
    if (k >= kBurntReportsMax) {
        atomicMin(ctrl[kBurntReportCountWord], kBurntReportsMax);
        return false;
    }
    uint at = kBurntReportsWord + 4u * k;
    ctrl[at] = r;
    ctrl[at + 1u] = pixel;
    ctrl[at + 2u] = 0u;
    ctrl[at + 3u] = 0u;
    return true;
}

void main()
{
    uint r = gl_WorkGroupID.x;
    uint lane = gl_LocalInvocationID.x;
    uint shape;
    if (r >= rigid_count() || !rb_live(r) || !rb_shape(r, shape))
        return;
    uint owner = rb_uint(r, kRbOwner);
    if (owner >= min(ctrl[kCtrlEntitySlots], kEntitySlots))
        return;
    int material = int(round(ents[owner].ex5.z)) - 1;
    uint burn_ticks = uint(clamp(ents[owner].ex5.x, 1.0, float(kBodyPixelAgeMask)));
    bool burnable = material >= 0 && uint(material) < material_count() &&
                    fire_word_burnable(fire_word(uint(material)));
    ivec2 size = rs_size(shape);
    uint pixels = min(uint(size.x * size.y), kBodyPixelBlockWords);
    uint block = r * kBodyPixelBlockWords;
    if (lane == 0u)
        burning_pixels = 0u;
    for (uint i = lane; i < pixels; i += gl_WorkGroupSize.x)
        states[i] = work41[block + i];
    barrier();

    vec2 pos = rb_vec2(r, kRbX);
    float angle = rb_float(r, kRbAngle);
    vec2 c = rs_centroid(shape);
    for (uint i = lane; i < pixels; i += gl_WorkGroupSize.x) {
        uint state = states[i];
        if ((state & kBodyPixelBurnt) != 0u || !rs_solid(shape, i))
            continue;
        ivec2 m = ivec2(int(i) % size.x, int(i) / size.x);
        if ((state & kBodyPixelBurning) == 0u) {
            if (!burnable || !catches_fire(m, size, pos, angle, c))
                continue;
            state = kBodyPixelBurning;
        } else {
            uint age = min((state & kBodyPixelAgeMask) + 1u, burn_ticks);
            uint fade = min(255u, age * 255u / burn_ticks);
            state = kBodyPixelBurning | (fade << kBodyPixelFadeShift) | age;
            if (age >= burn_ticks && report_burnt(r, i))
                state = kBodyPixelBurnt | (255u << kBodyPixelFadeShift) | age;
        }
        if ((state & kBodyPixelBurning) != 0u)
            atomicAdd(burning_pixels, 1u);
        work41[block + i] = state;
    }
    barrier();
    if (lane == 0u)
        rb_set_uint(r, kRbKernelWord, burning_pixels > 0u ? 1u : 0u);
}

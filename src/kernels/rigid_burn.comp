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
//
// pass_ 0 ages the pixels and counts, per record, the pixels due to burn out
// and those burning (work41 after the pixel blocks); pass_ 1 reports the due
// pixels in record and pixel order after the reports already in the block,
// as many as fit, so which pixels burn out never depends on thread timing.
// A due pixel without a report stays burning and is due again next tick.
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
#include "lane_order.glsl"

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

// Per record after the pixel blocks of work41: the pixels due to burn out
// and the pixels burning, then (one word) the report count before pass 1.
const uint kBurnCountsWord = kRigidBodiesMax * kBodyPixelBlockWords;
const uint kBurnReportsBeforeWord = kBurnCountsWord + 2u * kRigidBodiesMax;

bool burnt_out(uint state, uint burn_ticks)
{
    return (state & (kBodyPixelBurning | kBodyPixelBurnt)) == kBodyPixelBurning &&
           (state & kBodyPixelAgeMask) >= burn_ticks;
}

shared uint due_pixels;
shared uint reports_before;
shared uint round_due[64];

// Pass 1: the record's due pixels into the reports, in pixel order, from
// the count of due pixels in the records before it.
void report_due_pixels(uint r, uint lane, uint pixels, uint block, uint burn_ticks)
{
    uint due = work41[kBurnCountsWord + 2u * r];
    if (due == 0u)
        return;
    uint start = work41[kBurnReportsBeforeWord];
    if (lane == 0u)
        reports_before = 0u;
    barrier();
    for (uint k = lane; k < r; k += gl_WorkGroupSize.x)
        atomicAdd(reports_before, work41[kBurnCountsWord + 2u * k]);
    barrier();
    uint first = start + reports_before;
    if (first >= kBurntReportsMax)
        return;
    // Rounds of 64 pixels: a due pixel's rank is the due pixels before it.
    uint rank = 0u;
    for (uint base = 0u; base < pixels; base += 64u) {
        uint i = base + lane;
        bool is_due = i < pixels && burnt_out(work41[block + i], burn_ticks);
        round_due[lane] = is_due ? 1u : 0u;
        barrier();
        uint before = 0u, all = 0u;
        for (uint j = 0u; j < 64u; ++j) {
            before += j < lane ? round_due[j] : 0u;
            all += round_due[j];
        }
        uint k = first + rank + before;
        if (is_due && k < kBurntReportsMax) {
            uint at = kBurntReportsWord + 4u * k;
            ctrl[at] = r;
            ctrl[at + 1u] = i;
            ctrl[at + 2u] = 0u;
            ctrl[at + 3u] = 0u;
            work41[block + i] = kBodyPixelBurnt | (255u << kBodyPixelFadeShift) | burn_ticks;
        }
        rank += all;
        barrier();
    }
    uint reported = min(first + due, kBurntReportsMax) - first;
    if (lane == 0u) {
        atomicMax(ctrl[kBurntReportCountWord], first + reported);
        if (reported == work41[kBurnCountsWord + 2u * r + 1u])
            rb_set_uint(r, kRbKernelWord, 0u);
    }
}

void main()
{
    uint r = in_lane_order(gl_WorkGroupID.x, gl_NumWorkGroups.x);
    uint lane = in_lane_order(gl_LocalInvocationID.x, gl_WorkGroupSize.x);
    if (pc.pass_ == 0 && lane == 0u) {
        work41[kBurnCountsWord + 2u * r] = work41[kBurnCountsWord + 2u * r + 1u] = 0u;
        if (r == 0u)
            work41[kBurnReportsBeforeWord] = min(ctrl[kBurntReportCountWord], kBurntReportsMax);
    }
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
    if (pc.pass_ == 1) {
        report_due_pixels(r, lane, pixels, block, burn_ticks);
        return;
    }
    if (lane == 0u) {
        burning_pixels = 0u;
        due_pixels = 0u;
    }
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
            if (age >= burn_ticks)
                atomicAdd(due_pixels, 1u);
        }
        atomicAdd(burning_pixels, 1u);
        work41[block + i] = state;
    }
    barrier();
    if (lane == 0u) {
        work41[kBurnCountsWord + 2u * r] = due_pixels;
        work41[kBurnCountsWord + 2u * r + 1u] = burning_pixels;
        rb_set_uint(r, kRbKernelWord, burning_pixels > 0u ? 1u : 0u);
    }
}

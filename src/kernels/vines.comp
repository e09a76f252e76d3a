#version 450
// Kernel "vines": one tick of every verlet chain (ropes, vines, chains). One
// invocation per entity slot; the invocation whose slot is a chain's head
// (ex.w 777) works the whole chain alone, point after point, so the result
// never depends on thread timing. Every other invocation returns at once.
//
// The head's lanes: ex.x points (slots head + 1 on), ex.z resting distance;
// mv velocity damping, stiffness, gravity on, wind on; ex2 the two pins' world
// positions and ex7.z which are set (1 the first point, 2 the last); ex4 the
// surface joints still to find (x 1 or 2 joints, y lookup radius, z offset
// from the surface, w minimum distance of two joints); ex5 wind change speed,
// mass minimum and maximum, liquid damping; ex6.x ray count, ex6.y wind
// exposure. A point keeps its position in a.xy and the last one in a.zw, and
// falls by its own gravity lane mv.w. Only slots in use (control word 3) count.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/matTables.glsl"
#include "bind/ents.glsl"
#include "bind/ctrl.glsl"
#include "ctrl_record.glsl"
#include "entity_table.glsl"
#include "material_record.glsl"
#include "fire_rules.glsl"

KR_RECORD_GROUP

const uint kMaxPoints = 40u;
const int kConstraintRounds = 8;
const float kWindGain = 1.5;  // wind acceleration at exposure 1 (cells per tick squared)
const int kMaxRays = 16;
const float kMaxLookup = 256.0;
const float kSurfacePinned = 3.0;

vec2 pos[kMaxPoints];
vec2 last[kMaxPoints];
bool pinned[kMaxPoints];

// The kind of the material at a world position; outside the window, empty.
uint kind_at(vec2 world)
{
    ivec2 c = ivec2(floor(world)) - ivec2(pc.view_x, pc.view_y);
    if (!in_window(c))
        return kKindEmpty;
    uint m = cell_material(cells[cell_index(c)]);
    return m < material_count() ? mat_kind(m) : kKindEmpty;
}

bool solid_at(vec2 world)
{
    uint k = kind_at(world);
    return k == kKindStatic || k == kKindPowder;
}

// Surface joints: rays round the head, the first straight up, each cell by
// cell up to the lookup radius; a joint sits the offset back from the first
// solid cell a ray meets. The nearest hit is the first joint; for two joints
// the second is the nearest other hit at least the minimum distance from it.
// Once a joint is found the chain is pinned there for good (ex4.x = 3).
void find_surface_joints(uint head, vec2 from, vec4 surface, float rays_wanted)
{
    int rays = clamp(int(rays_wanted), 1, kMaxRays);
    float reach = clamp(surface.y, 1.0, kMaxLookup);
    vec2 hit[kMaxRays];
    bool found[kMaxRays];
    int nearest = -1;
    for (int j = 0; j < rays; ++j) {
        float angle = -1.5707963 + 6.2831853 * float(j) / float(rays);
        vec2 dir = vec2(cos(angle), sin(angle));
        found[j] = false;
        for (float d = 1.0; d <= reach; d += 1.0)
            if (solid_at(from + dir * d)) {
                hit[j] = from + dir * max(d - surface.z, 0.0);
                found[j] = true;
                break;
            }
        if (found[j] && (nearest < 0 || distance(hit[j], from) < distance(hit[nearest], from)))
            nearest = j;
    }
    if (nearest < 0)
        return;
    int second = -1;
    if (surface.x == 2.0)
        for (int j = 0; j < rays; ++j)
            if (found[j] && j != nearest && distance(hit[j], hit[nearest]) >= surface.w &&
                (second < 0 || distance(hit[j], from) < distance(hit[second], from)))
                second = j;
    ents[head].ex2 = vec4(hit[nearest], second >= 0 ? hit[second] : vec2(0.0));
    ents[head].ex7.z = second >= 0 ? 3.0 : 1.0;
    ents[head].ex4.x = kSurfacePinned;
}

// Gusts change over the ticks (faster with a higher change speed) and a little
// along the chain; a heavier point is pushed less.
float wind_push(uint i, vec4 ex5, float exposure)
{
    float t = float(pc.frame) * 0.02 * ex5.x;
    float gust = 0.6 * sin(t) + 0.3 * sin(t * 2.3 + 1.7) + 0.1 * sin(t * 3.1 + float(i) * 0.7);
    float mass = max(mix(ex5.y, ex5.z, fract(float(i) * 0.618034)), 0.05);
    return exposure * kWindGain * gust / mass;
}

void main()
{
    uint head = gl_GlobalInvocationID.x;
    uint slots = min(ctrl[kCtrlEntitySlots], kEntitySlots);
    if (head >= slots || ents[head].ex.w != kVerletHeadMarker || (ents[head].st.w & kEntFreed) != 0)
        return;
    vec4 ex = ents[head].ex;
    uint n = min(uint(max(ex.x, 0.0)), min(kMaxPoints, slots - 1u - head));
    if (n == 0u)
        return;

    vec4 surface = ents[head].ex4;
    if (surface.x == 1.0 || surface.x == 2.0)
        find_surface_joints(head, ents[head].a.xy, surface, ents[head].ex6.x);

    vec4 mv = ents[head].mv;
    vec4 pins = ents[head].ex2;
    vec4 ex5 = ents[head].ex5;
    int pin_mask = int(ents[head].ex7.z);
    float exposure = mv.w != 0.0 ? ents[head].ex6.y : 0.0;
    float gravity_scale = uintBitsToFloat(ctrl[kCtrlGravityScale]);
    float rest = max(ex.z, 0.0);
    float stiffness = clamp(mv.y, 0.0, 1.0);

    for (uint i = 0u; i < n; ++i) {
        vec4 a = ents[head + 1u + i].a;
        pos[i] = a.xy;
        last[i] = a.zw;
        pinned[i] = (i == 0u && (pin_mask & 1) != 0) || (i == n - 1u && (pin_mask & 2) != 0);
        if (pinned[i]) {
            pos[i] = i == 0u && (pin_mask & 1) != 0 ? pins.xy : pins.zw;
            last[i] = pos[i];
            continue;
        }
        vec2 v = (pos[i] - last[i]) * mv.x;
        if (kind_at(pos[i]) == kKindLiquid)
            v *= ex5.w;
        float fall = mv.z != 0.0 ? ents[head + 1u + i].mv.w * gravity_scale : 0.0;
        last[i] = pos[i];
        pos[i] += v + vec2(wind_push(i, ex5, exposure), fall);
    }

    // Distance constraints: each segment pulled toward the resting distance,
    // the pull shared by its free ends.
    for (int r = 0; r < kConstraintRounds; ++r)
        for (uint s = 0u; s + 1u < n; ++s) {
            vec2 d = pos[s + 1u] - pos[s];
            float len = length(d);
            float free0 = pinned[s] ? 0.0 : 1.0, free1 = pinned[s + 1u] ? 0.0 : 1.0;
            if (len < 1e-6 || free0 + free1 == 0.0)
                continue;
            vec2 pull = d * ((len - rest) / len * stiffness / (free0 + free1));
            pos[s] += pull * free0;
            pos[s + 1u] -= pull * free1;
        }

    // A point that ended in a solid cell slides along it on the free axis, or
    // stays where it was.
    for (uint i = 0u; i < n; ++i) {
        if (!pinned[i] && solid_at(pos[i])) {
            vec2 across = vec2(pos[i].x, last[i].y), down = vec2(last[i].x, pos[i].y);
            pos[i] = !solid_at(across) ? across : !solid_at(down) ? down : last[i];
        }
        ents[head + 1u + i].a = vec4(pos[i], last[i]);
    }
}

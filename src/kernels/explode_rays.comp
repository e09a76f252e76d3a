#version 450
// Kernel "explode_rays": one group per explosion record (mode 2) of the
// cell-edit queue. The group casts rays from the centre out to the radius;
// each ray carries the explosion's energy and pays each cell's hit points to
// pass it. A cell whose durability exceeds the explosion's largest durability
// destroyed (lane a), or that the ray can no longer pay for, stops the ray and
// is scorched, as is the first cell past the radius. Cells of explosive
// materials that a ray reaches are set off: they blast a disc of their own,
// with the radius and the largest durability destroyed of their material's
// explosion type, and the cells that disc empties may become the type's
// create-cell material (with its probability).
//
// Record lanes: x, y (world cells), radius, largest durability destroyed,
// mode 2, material (unused), ray energy (0 for the standard 20,000), unused.
//
// The kernel only reads cells and marks them (blast and create marks of
// cell_edit.glsl); the edits pass right after it carries the marks out.
#include "common.glsl"
#include "pc.glsl"
#include "edits_record.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/cellsExt.glsl"
#include "bind/edits.glsl"
#include "bind/matTables.glsl"
#include "bind/fxTables.glsl"
#include "cell_edit.glsl"

KR_RECORD_GROUP

const float kStandardRayEnergy = 20000.0;
const uint kRaysMax = 4096u;

float lane(uint r, uint l) { return uintBitsToFloat(edits[kEditsHeaderWords + r * kEditsRecordWords + l]); }

bool window_index(ivec2 world, out uint i)
{
    ivec2 c = world - ivec2(pc.view_x, pc.view_y);
    i = uint(c.y) * kGridW + uint(c.x);
    return c.x >= 0 && c.y >= 0 && c.x < int(kGridW) && c.y < int(kGridH);
}

void mark(uint i, uint bit) { atomicOr(cellsExt[i].y, bit); }

bool passes_freely(uint m)
{
    uint k = mat_kind(m);
    return m == 0u || k == kKindEmpty || k == kKindGas || k == kKindFire;
}

// Asks that a blasted cell become material index made1 - 1; of several asks
// the lowest index wins, whichever group comes first.
void mark_created(uint i, uint made1)
{
    uint seen = cellsExt[i].y;
    for (;;) {
        uint asked = ext_created_plus_one(uvec2(0u, seen));
        if (asked != 0u && asked <= made1)
            return;
        uint got = atomicCompSwap(cellsExt[i].y, seen, (seen & ~kExtCreateMask) | (made1 << kExtCreateShift));
        if (got == seen)
            return;
        seen = got;
    }
}

// The disc of a set-off explosive cell of explosion type t (edit record r):
// no rays, only the type's radius and durability limit; each cell it empties
// becomes the type's create-cell material with the type's probability.
void set_off(ivec2 centre, uint t, uint r)
{
    uvec4 blast = ft[t * kProjectileTypeRows + 2u];  // words 8..11: radius, damage, stains/durability, created
    float radius = clamp(uintBitsToFloat(blast.x), 0.0, kSetOffRadiusMax);
    float max_durability = mod(uintBitsToFloat(blast.z), 4096.0);
    int made = int(blast.w);
    uint made1 = material_valid(made) && made < int(kExtCreatedMax) ? uint(made) + 1u : 0u;
    float chance = uintBitsToFloat(ft[t * kProjectileTypeRows + 3u].x);
    int reach = int(ceil(radius));
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            uint i;
            ivec2 w = centre + ivec2(dx, dy);
            if (float(dx * dx + dy * dy) > radius * radius || !window_index(w, i))
                continue;
            uint m = cell_material(cells[i]);
            if (passes_freely(m) || mat_durability(m) > max_durability)
                continue;
            mark(i, kExtBlasted);
            if (made1 != 0u && edit_chance(w, r) < chance)
                mark_created(i, made1);
        }
}

void cast_ray(uint r, vec2 origin, vec2 dir, float radius, float max_durability, float energy)
{
    ivec2 last = ivec2(-2147483647);
    float limit = radius + 1.0;
    for (float t = 0.0; t <= limit; t += 0.5) {
        ivec2 w = ivec2(floor(origin + dir * t));
        if (all(equal(w, last)))
            continue;
        last = w;
        uint i;
        // Outside the window the ray goes on unhindered, so a blast just
        // past the edge still reaches in.
        if (!window_index(w, i))
            continue;
        uint m = cell_material(cells[i]);
        if (passes_freely(m))
            continue;
        if (t > radius) {
            mark(i, kExtScorched);
            return;
        }
        float cost = mat_hp(m);
        if (mat_durability(m) > max_durability || cost > energy) {
            mark(i, kExtScorched);
            return;
        }
        energy -= cost;
        mark(i, kExtBlasted);
        float type1 = mat_explosion_row(m).x;
        if (type1 >= 1.0 && type1 <= float(kProjectileTypes))
            set_off(w, uint(type1) - 1u, r);
    }
}

void main()
{
    uint r = gl_WorkGroupID.x;
    if (r >= min(edits[0], kEditsMaxRecords) || int(lane(r, kEditMode)) != 2)
        return;
    float radius = lane(r, kEditRadius);
    if (!(radius > 0.0))
        return;
    vec2 origin = vec2(lane(r, kEditX), lane(r, kEditY));
    float max_durability = lane(r, kEditModeA);
    float energy = lane(r, kEditRate) > 0.0 ? lane(r, kEditRate) : kStandardRayEnergy;
    // Enough rays that neighbouring rays are at most half a cell apart at the rim.
    uint rays = clamp(uint(ceil(6.2831853 * radius * 2.0)), 64u, kRaysMax);
    for (uint k = gl_LocalInvocationIndex; k < rays; k += 64u) {
        float a = 6.2831853 * float(k) / float(rays);
        cast_ray(r, origin, vec2(cos(a), sin(a)), radius, max_durability, energy);
    }
}

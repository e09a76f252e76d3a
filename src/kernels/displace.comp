#version 450
// Kernel "displace": one group (kLanes invocations) per entity slot, then
// one per rigid-body record. When a slot's box moved into other cells this
// tick, the powder, liquid and gas cells it now covers trade places with free
// cells beside it, the nearest rings first; so do those under the solid
// pixels of a live rigid body, with free cells around the body's window box.
// A swap moves the whole cell (word, ext words, layer A), so no cell is lost
// or duplicated, restarts the terrain age of both cells and stamps their
// tiles (tile_activity.glsl).
//
// Boxes can share cells, and groups run in any order. So every cell has one
// owner. A cell that a rigid body held last tick (bodyCells) belongs to that
// body. Any other belongs to the lowest of the groups whose reach (box grown
// by kReach) holds it, among the slots that displace this tick and every live
// rigid body. A group reads and writes only the cells it owns, and orders
// them by cell position, so the result never depends on which group ran
// first.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/cellsExt.glsl"
#include "bind/ents.glsl"
#include "bind/bodyCells.glsl"
#include "bind/work5.glsl"
#include "bind/ctrl.glsl"
#include "bind/cellLayerA.glsl"
#include "bind/cellLayerB.glsl"
#include "ctrl_record.glsl"
#include "entity_table.glsl"
#include "entity_const_table.glsl"
#include "entity_box.glsl"
#include "work63_layout.glsl"
#include "tile_activity.glsl"
#include "bind/rigidBodies.glsl"
#include "bind/rigidShapesGpu.glsl"
#include "rigid_body_access.glsl"

// Few lanes: lavapipe runs the whole kernel for every lane of a group, and
// most groups find nothing to displace.
const uint kLanes = 8u;
layout(local_size_x = kLanes, local_size_y = 1, local_size_z = 1) in;

const int kReach = 4;         // rings of cells beside the box searched for free cells
const uint kListCap = 1024u;  // cells moved per box and tick at most
const uint kRivalCap = 16u;   // lower slots sharing cells with this one at most

shared uint src_list[kListCap];
shared uint dst_list[kListCap];
shared uint lane_count[kLanes];
shared uint n_src;
shared uint n_dst;
shared uint any_cell;
shared ivec4 rivals[kRivalCap];  // reaches of the lower displacing slots and bodies: lo, hi
shared uint n_rivals;

// The rigid body of this group: its record + 1 (0 in a slot's group), and
// where its mask lies.
uint body_plus_one = 0u;
uint body_shape;
vec2 body_pos, body_centroid;
float body_angle;
ivec2 body_size;

CellRect clip_to_window(CellRect r)
{
    return CellRect(max(r.lo, ivec2(0)), min(r.hi, ivec2(kGridW, kGridH)));
}
CellRect grown(CellRect r, int d) { return CellRect(r.lo - ivec2(d), r.hi + ivec2(d)); }
bool inside(ivec4 r, ivec2 c) { return all(greaterThanEqual(c, r.xy)) && all(lessThan(c, r.zw)); }

// Slot t displaces this tick when it is a live record of kinds 1 to 4 whose
// box covers other cells than before its move; box gets its cells in the window.
bool displacing(uint t, out CellRect box)
{
    ivec4 st = ents[t].st;
    if ((st.w & kEntFreed) != 0 || st.x < kEntWalker || st.x > kEntBody)
        return false;
    uint o = kWork63EntPrev + t * kWork63EntPrevWords;
    vec2 was_a = uintBitsToFloat(uvec2(work63[o], work63[o + 1u]));
    vec4 was_box = uintBitsToFloat(uvec4(work63[o + 2u], work63[o + 3u], work63[o + 4u], work63[o + 5u]));
    CellRect was = box_cells(was_a, was_box);
    CellRect now = box_cells(ents[t].a.xy, ents[t].box);
    if (was.lo == now.lo && was.hi == now.hi)
        return false;
    box = clip_to_window(now);
    return all(lessThan(box.lo, box.hi));
}

bool owned(ivec2 c)
{
    for (uint k = 0u; k < n_rivals; ++k)
        if (inside(rivals[k], c))
            return false;
    return bodyCells[cell_index(c)] == 0u;  // cells held by a rigid body stay
}

// In a body's group: cells it held last tick are its own whatever the
// rivals; cells another body held are not.
bool body_owns(ivec2 c)
{
    uint held = bodyCells[cell_index(c)];
    return held == body_plus_one || (held == 0u && owned(c));
}

bool under_body(ivec2 c)
{
    uint pixel;
    return mask_pixel_at(body_shape, body_pos, body_angle, body_centroid, body_size, c, pixel);
}

// Cell i of the box, row by row.
ivec2 box_cell(CellRect box, uint i)
{
    int w = box.hi.x - box.lo.x;
    return box.lo + ivec2(int(i) % w, int(i) / w);
}

// Cell i of ring d around the box (the box grown by d less the box grown by
// d - 1), row by row; ring_size cells in all.
uint ring_size(CellRect box, int d)
{
    ivec2 s = box.hi - box.lo + ivec2(2 * d);
    return uint(2 * (s.x + s.y) - 4);
}
ivec2 ring_cell(CellRect box, int d, uint i)
{
    CellRect g = grown(box, d);
    int w = g.hi.x - g.lo.x, h = g.hi.y - g.lo.y, j = int(i);
    if (j < w)
        return ivec2(g.lo.x + j, g.lo.y);
    j -= w;
    if (j < 2 * (h - 2))
        return ivec2((j & 1) == 0 ? g.lo.x : g.hi.x - 1, g.lo.y + 1 + j / 2);
    return ivec2(g.lo.x + j - 2 * (h - 2), g.hi.y - 1);
}

// Sources: owned powder, liquid and gas cells of the box (in a body's group,
// under its solid pixels). Destinations: owned free cells of a ring inside
// the window.
bool wanted(bool source, ivec2 c)
{
    if (!in_window(c))
        return false;
    if (body_plus_one == 0u ? !owned(c) : !body_owns(c))
        return false;
    uint k = class_at(c);
    if (!source)
        return k == kEntClassFree;
    return ent_class_displaced(k) && (body_plus_one == 0u || under_body(c));
}
ivec2 candidate(bool source, CellRect box, int d, uint i) { return source ? box_cell(box, i) : ring_cell(box, d, i); }

// Appends the wanted cells among the count candidates to the source or
// destination list in candidate order: each lane takes one run of
// candidates, and the runs' counts give every lane its place in the list.
void append(bool source, CellRect box, int d, uint count)
{
    uint lane = gl_LocalInvocationID.x;
    uint run = (count + kLanes - 1u) / kLanes;
    uint begin = min(lane * run, count), end = min(begin + run, count);
    uint mine = 0u;
    for (uint i = begin; i < end; ++i)
        if (wanted(source, candidate(source, box, d, i)))
            ++mine;
    lane_count[lane] = mine;
    barrier();
    uint at = source ? n_src : n_dst;
    uint total = at;
    for (uint l = 0u; l < kLanes; ++l) {
        at += l < lane ? lane_count[l] : 0u;
        total += lane_count[l];
    }
    for (uint i = begin; i < end && at < kListCap; ++i) {
        ivec2 c = candidate(source, box, d, i);
        if (wanted(source, c)) {
            if (source)
                src_list[at] = cell_index(c);
            else
                dst_list[at] = cell_index(c);
            ++at;
        }
    }
    barrier();
    if (lane == 0u) {
        if (source)
            n_src = min(total, kListCap);
        else
            n_dst = min(total, kListCap);
    }
    barrier();
}

void swap_cells(uint i, uint j)
{
    uint c = cells[i];
    cells[i] = cells[j];
    cells[j] = c;
    uvec2 e = cellsExt[i];
    cellsExt[i] = cellsExt[j];
    cellsExt[j] = e;
    uint la = cellLayerA[i];
    cellLayerA[i] = cellLayerA[j];
    cellLayerA[j] = la;
    cellLayerB[i] = 0u;
    cellLayerB[j] = 0u;
    tile_touch(i);
    tile_touch(j);
}

// A live rigid body's window box; false when it has none in the window.
bool body_box(uint r, out CellRect box)
{
    uint shape;
    if (r >= rigid_count() || !rb_live(r) || !rb_shape(r, shape))
        return false;
    body_window_box(rb_vec2(r, kRbX), rb_float(r, kRbAngle), rs_centroid(shape), rs_size(shape), box.lo, box.hi);
    return all(lessThan(box.lo, box.hi));
}

// Gathers the reach of each rival in [0, count) that overlaps this group's.
void gather_rivals(CellRect reach, uint count, bool bodies)
{
    uint lane = gl_LocalInvocationID.x;
    for (uint t = lane; t < count; t += kLanes) {
        CellRect other;
        if (bodies ? body_box(t, other) : displacing(t, other)) {
            CellRect r = grown(other, kReach);
            if (all(lessThan(r.lo, reach.hi)) && all(lessThan(reach.lo, r.hi))) {
                uint k = atomicAdd(n_rivals, 1u);
                if (k < kRivalCap)
                    rivals[k] = ivec4(r.lo, r.hi);
            }
        }
    }
}

void main()
{
    uint s = gl_WorkGroupID.x;
    uint lane = gl_LocalInvocationID.x;
    uint slots = min(ctrl[kCtrlEntitySlots], kEntitySlots);
    CellRect box;
    if (s < slots) {
        if (!displacing(s, box))
            return;
    } else {
        uint r = s - slots;
        if (!body_box(r, box))
            return;
        body_plus_one = r + 1u;
        rb_shape(r, body_shape);
        body_pos = rb_vec2(r, kRbX);
        body_angle = rb_float(r, kRbAngle);
        body_centroid = rs_centroid(body_shape);
        body_size = rs_size(body_shape);
    }
    uint area = uint((box.hi.x - box.lo.x) * (box.hi.y - box.lo.y));

    // Most moves cross nothing to displace: look before the slower steps.
    if (lane == 0u) {
        any_cell = 0u;
        n_rivals = 0u;
        n_src = 0u;
        n_dst = 0u;
    }
    barrier();
    for (uint i = lane; i < area; i += kLanes) {
        ivec2 c = box_cell(box, i);
        if (ent_class_displaced(class_at(c)) && (body_plus_one == 0u || under_body(c)))
            any_cell = 1u;
    }
    barrier();
    if (any_cell == 0u)
        return;

    CellRect reach = grown(box, kReach);
    gather_rivals(reach, min(s, slots), false);
    if (body_plus_one != 0u)
        gather_rivals(reach, body_plus_one - 1u, true);
    barrier();
    if (n_rivals > kRivalCap)
        return;  // too crowded to share out this tick

    append(true, box, 0, area);
    for (int d = 1; d <= kReach && n_dst < n_src; ++d)
        append(false, box, d, ring_size(box, d));
    for (uint k = lane; k < min(n_src, n_dst); k += kLanes)
        swap_cells(src_list[k], dst_list[k]);
}

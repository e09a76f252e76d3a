#version 450
// Kernel "intent": decides, for each pair of cells of this pass (see
// cell_pairs.glsl), whether the two swap. Only the pair's first cell writes,
// into its own intent word: kIntentSwap, and the flow-direction flips of
// liquids that met a wall. Cells are only read here; apply writes them.
#include "common.glsl"
#include "pc.glsl"
#include "bind/cells.glsl"
#include "bind/mats.glsl"
#include "bind/cellsExt.glsl"
#include "bind/intent.glsl"
#include "bind/work5.glsl"
#include "bind/ctrl.glsl"
#include "bind/bodyCells.glsl"
#include "bind/cellLayerA.glsl"
#include "bind/cellLayerB.glsl"
#include "material_record.glsl"
#include "cell_pairs.glsl"
#include "intent_word.glsl"

KR_WINDOW_GROUP

bool is_fluid_space(uint k) { return k == kKindEmpty || k == kKindGas || k == kKindFire; }
bool is_gaseous(uint k) { return k == kKindGas || k == kKindFire; }
bool is_falling(uint k) { return k == kKindLiquid || k == kKindPowder; }

// Chance p in [0, 1] against 16 bits of the pair's random word.
bool roll(uint h, float p) { return float(h & 0xFFFFu) < p * 65536.0; }

// Whether a falling cell of material m may move into a cell of material o.
bool can_enter(uint m, uint o)
{
    uint k = mat_kind(o);
    return is_fluid_space(k) || (k == kKindLiquid && mat_density(m) > mat_density(o));
}

float fall_chance(uint m) { return clamp(mat_liquid_gravity(m) * 2.0, 0.125, 1.0); }
float gas_chance(uint m, uint which) { return float(mat_gas_speed(m, 0u)) * float(mat_gas_speed(m, which)) / 10000.0; }

uint material_at(ivec2 p) { return in_window(p) ? cell_material(cells[cell_index(p)]) : 0xFFFFFFFFu; }
// Outside the window counts as a wall.
bool enterable_at(uint m, ivec2 p)
{
    uint o = material_at(p);
    return o != 0xFFFFFFFFu && can_enter(m, o);
}

uint vertical(uint a, uint b, uint h)
{
    uint ka = mat_kind(a), kb = mat_kind(b);
    if (is_falling(ka) && can_enter(a, b))
        return roll(h, is_fluid_space(kb) ? fall_chance(a) : 0.5) ? kIntentSwap : 0u;
    if (is_gaseous(kb) && ka == kKindEmpty)
        return roll(h, gas_chance(b, 1u)) ? kIntentSwap : 0u;
    if (is_gaseous(ka) && is_gaseous(kb) && mat_density(b) < mat_density(a))
        return roll(h, 0.5) ? kIntentSwap : 0u;
    // Gases sink only as a slow drift; buoyancy carries them up.
    if (is_gaseous(ka) && kb == kKindEmpty)
        return roll(h, gas_chance(a, 3u) * 0.125) ? kIntentSwap : 0u;
    return 0u;
}

uint diagonal(CellPair pr, uint a, uint b, uint h)
{
    uint ka = mat_kind(a), kb = mat_kind(b);
    ivec2 beside = ivec2(pr.second.x, pr.first.y);
    if (mat_kind(material_at(beside)) == kKindStatic)
        return 0u;  // never slip through the corner between two walls
    // A resting powder or liquid slides down the slope.
    if (is_falling(ka) && can_enter(a, b) && !enterable_at(a, ivec2(pr.first.x, pr.first.y + 1)))
        return roll(h, 0.75) ? kIntentSwap : 0u;
    // A gas held down by what is above it creeps up sideways.
    if (is_gaseous(kb) && ka == kKindEmpty && mat_kind(material_at(ivec2(pr.second.x, pr.second.y - 1))) != kKindEmpty)
        return roll(h, gas_chance(b, 1u) * 0.5) ? kIntentSwap : 0u;
    return 0u;
}

// A supported liquid flows into the free cell beside it, fast along its flow
// direction and slowly against it; it turns round at a wall.
uint liquid_side(uint l, uint lcell, ivec2 lp, uint o, bool towards_right, uint flip_bit, uint h)
{
    bool along = cell_flows_right(lcell) == towards_right;
    uint ko = mat_kind(o);
    if (!is_fluid_space(ko))
        return along && ko != kKindLiquid ? flip_bit : 0u;
    if (enterable_at(l, ivec2(lp.x, lp.y + 1)))
        return 0u;  // unsupported: it falls first
    float p = clamp(mat_flow_speed(l), 0.05, 1.0) * 100.0 / (100.0 + float(mat_viscosity(l)));
    return roll(h, along ? p : p * 0.5) ? kIntentSwap : 0u;
}

// Whether the cells strictly between the two of a long horizontal pair let m
// through: its own kind of cell, or free space resting on something, so a
// run never crosses a wall or leaps a gap.
bool clear_run(CellPair pr, uint m)
{
    for (int x = pr.first.x + 1; x < pr.second.x; ++x) {
        ivec2 p = ivec2(x, pr.first.y);
        uint o = material_at(p);
        if (o != m && (!is_fluid_space(mat_kind(o)) || enterable_at(m, ivec2(x, p.y + 1))))
            return false;
    }
    return true;
}

uint horizontal(CellPair pr, uint a, uint b, uint acell, uint bcell, uint h)
{
    uint ka = mat_kind(a), kb = mat_kind(b);
    uint word = 0u;
    uint mover = a;
    if (ka == kKindLiquid)
        word = liquid_side(a, acell, pr.first, b, true, kIntentFlipFirst, h);
    else if (kb == kKindLiquid) {
        word = liquid_side(b, bcell, pr.second, a, false, kIntentFlipSecond, h);
        mover = b;
    } else if (is_gaseous(ka) && kb == kKindEmpty)
        word = roll(h, gas_chance(a, 2u) * 0.5) ? kIntentSwap : 0u;
    else if (is_gaseous(kb) && ka == kKindEmpty) {
        word = roll(h, gas_chance(b, 2u) * 0.5) ? kIntentSwap : 0u;
        mover = b;
    }
    if (pr.side == 1)
        return word;
    // A long pair: its ends are not neighbours, so only a swap along a clear
    // run counts; what lies at the far end says nothing about a wall here.
    return (word & kIntentSwap) != 0u && clear_run(pr, mover) ? kIntentSwap : 0u;
}

void main()
{
    uint i;
    if (!window_cell(i))
        return;
    ivec2 c = ivec2(gl_GlobalInvocationID.xy);
    CellPair pr;
    bool is_first;
    if (!cell_pair(c, pc.pass_, pc.frame, pr, is_first) || !is_first)
        return;
    uint fi = cell_index(pr.first), si = cell_index(pr.second);
    uint acell = cells[fi], bcell = cells[si];
    uint a = cell_material(acell), b = cell_material(bcell);
    if (a == b)
        return;
    // Static cells never move; beside one, a liquid only turns round.
    if (pr.shape != kPairHorizontal && (mat_kind(a) == kKindStatic || mat_kind(b) == kKindStatic))
        return;
    uint h = cell_hash(uvec2(pr.first), pc.frame, pc.pass_, pc.seed);
    uint word = pr.shape == kPairVertical ? vertical(a, b, h)
              : pr.shape == kPairDiagonal ? diagonal(pr, a, b, h)
                                          : horizontal(pr, a, b, acell, bcell, h);
    // Cells held by a rigid body stay where the body put them.
    if ((word & kIntentSwap) != 0u && (bodyCells[fi] != 0u || bodyCells[si] != 0u))
        word = 0u;
    if (word != 0u)
        intent[fi] = word;
}

#version 450
// Kernel "intent": decides, for each pair of cells of this pass (see
// cell_pairs.glsl), whether the two swap. Only the pair's first cell writes,
// into its own intent word: kIntentSwap, and the flow-direction flips of
// liquids that met a wall. Cells are only read here; apply writes them.
// Every pair of the pass writes its word, so the buffer needs no clearing.
// It runs the tiles of the pass's tile list (tile_pairs.glsl) and stamps the
// tile of a pair that might change: one that drew a roll with a chance above
// 0, turned a liquid round or holds a gas or fire, which may drift where no
// short pair lets it.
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
#include "bind/work63.glsl"
#include "material_record.glsl"
#include "cell_pairs.glsl"
#include "movement_rules.glsl"
#include "tile_pairs.glsl"

KR_PAIR_GROUP

uint material_at(ivec2 p) { return in_window(p) ? cell_material(cells[cell_index(p)]) : 0xFFFFFFFFu; }
// Outside the window counts as a wall.
bool enterable_at(float density, ivec2 p)
{
    uint o = material_at(p);
    return o != 0xFFFFFFFFu && can_enter(density, o);
}

uint diagonal(CellPair pr, Mover a, Mover b, uint h)
{
    ivec2 beside = ivec2(pr.second.x, pr.first.y);
    if (mat_kind(material_at(beside)) == kKindStatic)
        return 0u;  // never slip through the corner between two walls
    // A resting powder or liquid slides down the slope.
    if (is_falling(a.kind) && can_enter(a, b) && !enterable_at(a.density, ivec2(pr.first.x, pr.first.y + 1)))
        return roll(h, 0.75) ? kIntentSwap : 0u;
    // A gas held down by what is above it creeps up sideways.
    if (is_gaseous(b.kind) && a.kind == kKindEmpty &&
        mat_kind(material_at(ivec2(pr.second.x, pr.second.y - 1))) != kKindEmpty)
        return roll(h, gas_chance(b, 1u) * 0.5) ? kIntentSwap : 0u;
    return 0u;
}

// A supported liquid l flows into the free cell of kind ko beside it, fast
// along its flow direction and slowly against it; it turns round at a wall.
uint liquid_side(Mover l, uint lcell, ivec2 lp, uint ko, bool towards_right, uint flip_bit, uint h)
{
    bool along = cell_flows_right(lcell) == towards_right;
    if (!is_fluid_space(ko))
        return along && ko != kKindLiquid ? flip_bit : 0u;
    if (enterable_at(l.density, ivec2(lp.x, lp.y + 1)))
        return 0u;  // unsupported: it falls first
    float p = clamp(l.flow, 0.05, 1.0) * 100.0 / (100.0 + float(l.viscosity));
    return roll(h, along ? p : p * 0.5) ? kIntentSwap : 0u;
}

// Whether the cells strictly between the two of a long horizontal pair let
// material m (of density dm) through: its own kind of cell, or free space
// resting on something, so a run never crosses a wall or leaps a gap.
bool clear_run(CellPair pr, uint m, float dm)
{
    for (int x = pr.first.x + 1; x < pr.second.x; ++x) {
        ivec2 p = ivec2(x, pr.first.y);
        uint o = material_at(p);
        if (o != m && (!is_fluid_space(mat_kind(o)) || enterable_at(dm, ivec2(x, p.y + 1))))
            return false;
    }
    return true;
}

uint horizontal(CellPair pr, uint a, uint b, Mover ra, Mover rb, uint acell, uint bcell, uint h)
{
    uint word = 0u;
    uint mover = a;
    float dm = ra.density;
    if (ra.kind == kKindLiquid)
        word = liquid_side(ra, acell, pr.first, rb.kind, true, kIntentFlipFirst, h);
    else if (rb.kind == kKindLiquid) {
        word = liquid_side(rb, bcell, pr.second, ra.kind, false, kIntentFlipSecond, h);
        mover = b;
        dm = rb.density;
    } else if (is_gaseous(ra.kind) && rb.kind == kKindEmpty)
        word = roll(h, gas_chance(ra, 2u) * 0.5) ? kIntentSwap : 0u;
    else if (is_gaseous(rb.kind) && ra.kind == kKindEmpty) {
        word = roll(h, gas_chance(rb, 2u) * 0.5) ? kIntentSwap : 0u;
        mover = b;
        dm = rb.density;
    }
    if (pr.side == 1)
        return word;
    // A long pair: its ends are not neighbours, so only a swap along a clear
    // run counts; what lies at the far end says nothing about a wall here.
    return (word & kIntentSwap) != 0u && clear_run(pr, mover, dm) ? kIntentSwap : 0u;
}

// The word of the pair: what apply does with it. Stamps the pair's tile when
// the pair may change in some pass of this kind.
uint pair_word(CellPair pr, uint fi, uint si)
{
    uint acell = cells[fi], bcell = cells[si];
    uint a = cell_material(acell), b = cell_material(bcell);
    if (a == b)
        return 0u;
    Mover ra = mover_of(a), rb = mover_of(b);
    // Static cells never move; beside one, a liquid only turns round.
    if (pr.shape != kPairHorizontal && (ra.kind == kKindStatic || rb.kind == kKindStatic))
        return 0u;
    uint h = cell_hash(uvec2(pr.first), pc.frame, kernel_pass(), pc.seed);
    uint word = pr.shape == kPairVertical ? vertical(ra, rb, h)
              : pr.shape == kPairDiagonal ? diagonal(pr, ra, rb, h)
                                          : horizontal(pr, a, b, ra, rb, acell, bcell, h);
    if (pair_may_change(word, ra, rb))
        tile_touch(fi);
    // Cells held by a rigid body stay where the body put them.
    if ((word & kIntentSwap) != 0u && (bodyCells[fi] != 0u || bodyCells[si] != 0u))
        word = 0u;
    return word;
}

void main()
{
    CellPair pr;
    if (!listed_pair(pr))
        return;
    // Every pair of the pass writes its word, so apply never reads one left
    // from an earlier pass.
    uint fi = cell_index(pr.first);
    intent[fi] = pair_word(pr, fi, cell_index(pr.second));
}

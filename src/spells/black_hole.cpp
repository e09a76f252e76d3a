// The BlackHoleComponent step: rays in random directions find the first cell
// around the projectile, which is eaten with sixteen more found by side rays
// next to it; now and then mortal creatures in a disc near it are hurt.
#include <algorithm>
#include <cmath>
#include <vector>

#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "spells/black_hole.h"
#include "spells/effect_cells.h"
#include "spells/effect_generators.h"

namespace kr {

namespace {

// Bounds on the work of one pass: at most this many random rays, and sixteen side rays in pairs.
constexpr int kTries = 100;
constexpr int kSideRayPairs = 8;
// Each step of a ray is one cell long, so a longer ray ends here and finds nothing.
constexpr int kMaxSteps = 1024;
constexpr double kTwoPi = 6.2831855, kPi = 3.1415927;

bool is_live_creature(const EntityState& e) {
    // The range test relies on walker to player being consecutive kinds; a freed slot can still
    // hold an old kind.
    return e.st.x >= int32_t(EntityKind::walker) && e.st.x <= int32_t(EntityKind::player) &&
           (e.st.w & ent_flag::freed) == 0;
}

// The cells: a first ray that finds one, then the side rays beside what it found.
void eat_cells(EffectContext& ctx, const EntityRecord& entity, double radius) {
    EffectLcg& random = effect_generators().unit;
    const int cx = truncate_to_int(entity.x), cy = truncate_to_int(entity.y);
    int tx = 0, ty = 0, hx = 0, hy = 0, material = 0;
    // Stops at the first hit, leaving tx and ty at the target of the ray that hit, which across_x
    // needs below.
    for (int i = 0; i < kTries && material == 0; ++i) {
        const double angle = random.unit() * kTwoPi - kPi;
        tx = truncate_to_int(entity.x + std::cos(angle) * radius);
        ty = truncate_to_int(entity.y + std::sin(angle) * radius);
        material = first_cell_towards(ctx, cx, cy, tx, ty, hx, hy);
    }
    if (material == 0) return;
    eat_cell(ctx, hx, hy, material);
    // Neighbours are taken across the ray's longer axis: a target 3 right and 15 down gives 3 <
    // 15, so they lie at hx - 1, hx + 1 and on to hx + 8 in the same row.
    const bool across_x = std::abs(tx - cx) < std::abs(ty - cy);
    for (int k = 1; k <= kSideRayPairs; ++k) {
        for (const int offset : {-k, k}) {
            const double px = across_x ? hx + offset : hx, py = across_x ? hy : hy + offset;
            const double dx = px - entity.x, dy = py - entity.y, length = std::sqrt(dx * dx + dy * dy);
            // A neighbour exactly at the projectile gives no direction and would divide by zero.
            if (length == 0) continue;
            int sx = 0, sy = 0;
            // The direction through the neighbour is stretched to the full radius: an offset of
            // (3, 4) has length 5, so radius 16 aims at offset (9.6, 12.8). The ray may therefore
            // stop before or beyond the neighbour itself.
            const int side = first_cell_towards(ctx, cx, cy, truncate_to_int(entity.x + dx * radius / length),
                                                truncate_to_int(entity.y + dy * radius / length), sx, sy);
            if (side != 0) eat_cell(ctx, sx, sy, side);
        }
    }
}

void hurt_creatures(EffectContext& ctx, const EntityRecord& entity, double probability, double amount) {
    EffectLcg& random = effect_generators().unit;
    // This draw is spent on every call, the two below only when it passes, so the outcome shifts
    // later values of the shared generator.
    if (!(random.unit() < probability)) return;
    const double angle = kTwoPi * random.unit();
    const double diameter = 30 + 90 * random.unit(), reach = diameter / 2;
    // The disc's centre lies one reach away, so the projectile is on its rim. A size draw of 0.5
    // gives diameter 75 and reach 37.5.
    const double px = entity.x + reach * std::cos(angle), py = entity.y + reach * std::sin(angle);
    const size_t slots = std::min<size_t>(ctx.entity_slots, ctx.ents.size());
    for (size_t slot = 0; slot < slots; ++slot) {
        EntityState& e = ctx.ents[slot];
        if (!is_live_creature(e)) continue;
        const double dx = e.a.x - px, dy = e.a.y - py;
        if (dx * dx + dy * dy > reach * reach) continue;
        // Slot 0 is the player, whose id comes from the world; other slots go through
        // slot_entities, and id 0 means no entity to hurt.
        const int id = slot == 0 ? (ctx.world ? ctx.world->player : 0)
                                 : (slot < ctx.slot_entities.size() ? ctx.slot_entities[slot] : 0);
        if (id == 0 || !ctx.world || !ctx.world->has_tag(id, "mortal")) continue;
        // Damage adds up in thousandths: amount 0.1 with a factor of 1 adds 100. Only this 4-byte
        // field is written back, leaving the rest of the record alone.
        e.x.x += int32_t(std::lround(amount * e.ex9.x * 1000));
        if (ctx.write_ent) ctx.write_ent(uint32_t(slot), ent_offset::x + ent_offset::lx, &e.x.x, 4);
    }
}

}  // namespace

int first_cell_towards(const EffectContext& ctx, int cx, int cy, int tx, int ty, int& out_x, int& out_y) {
    const double dx = double(tx) - cx, dy = double(ty) - cy;
    const double d2 = dx * dx + dy * dy, e = std::sqrt(d2);
    const int64_t f = int64_t(d2 + 0.5);
    // Centre and target are the same cell, so there is no direction to step in and that one cell
    // is the answer.
    if (f == 0) {
        out_x = tx;
        out_y = ty;
        return effect_cell_material(ctx, tx, ty);
    }
    double px = cx, py = cy;
    for (int i = 0; i < kMaxSteps; ++i) {
        // Stepping before the lookup skips the centre cell.
        px += dx / e;
        py += dy / e;
        out_x = truncate_to_int(px);
        out_y = truncate_to_int(py);
        const double ox = px - cx, oy = py - cy;
        // The end test precedes the lookup, so the target cell is not examined: for a target 3
        // cells right, cells 1 and 2 are read and the third step returns 0.
        if (ox * ox + oy * oy >= double(f)) return 0;
        if (const int m = effect_cell_material(ctx, out_x, out_y)) return m;
    }
    return 0;
}

void eat_cell(EffectContext& ctx, int x, int y, int material) {
    append_effect_edit(ctx, {x + 0.5f, y + 0.5f, 0.6f, 0, 4, float(material), 0, 0}, kEffectEditCap);
    EffectLcg& random = effect_generators().unit;
    // Drawn in separate initialisers because the order in which call arguments are evaluated is
    // unspecified, and the draws must keep their order.
    const double r1 = random.unit(), r2 = random.unit(), r3 = random.unit();
    uint32_t colour = 0;
    if (ctx.materials && material >= 0 && size_t(material) < ctx.materials->size()) {
        const MaterialDef& m = ctx.materials->materials[size_t(material)];
        colour = (m.graphics_color != 0 ? m.graphics_color : m.wang_color) & 0xFFFFFFu;
    }
    if (ctx.push_fx_event)
        ctx.push_fx_event(x + 0.5, y + 0.5, (r3 * 20 - 10) / 60, (r2 * 20 - 10) / 60, float(r1 * 5 + 5), 0, colour,
                          true, false);
}

void update_black_holes(EffectContext& ctx, ProjectileTwin&, const EntityRecord& entity) {
    if (!ctx.world) return;
    for (const int id : ctx.world->get_components(entity.id, "BlackHoleComponent", "", true)) {
        const ComponentRecord* c = ctx.world->find_component(id);
        if (!c) continue;
        eat_cells(ctx, entity, field_number_or(c->fields, "radius", 16));
        hurt_creatures(ctx, entity, field_number_or(c->fields, "damage_probability", 0.25),
                       field_number_or(c->fields, "damage_amount", 0.1));
    }
}

}  // namespace kr

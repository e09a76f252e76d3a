// The CellEaterComponent step: one eat record around the projectile every
// pass, sparing the ignored material and tag, and a blast of the rigid-body
// pixels in the radius unless only stains are eaten.
#include <string>

#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "spells/cell_eater.h"
#include "spells/effect_cells.h"

namespace kr {

namespace {

constexpr double kBlastDurability = 1e9, kBlastEnergy = 1e12, kBlastNoReach = -1;

void run_cell_eater(EffectContext& ctx, FieldMap& f, const EntityRecord& entity) {
    const std::string& ignored_name = f["ignored_material"];
    const MaterialDef* ignored = ignored_name.empty() || !ctx.materials ? nullptr : ctx.materials->find(ignored_name);
    const std::string& ignored_tag = f["ignored_material_tag"];
    const bool only_stain = field_number_or(f, "only_stain", 0) != 0;
    int flags = only_stain ? kEatOnlyStain : 0;
    if (ignored_tag.find("[indestructible]") != std::string::npos) flags |= kEatSparesIndestructible;
    const int tag_bit = !ignored_tag.empty() && ctx.material_tag_bit ? ctx.material_tag_bit(ignored_tag) : -1;
    const double radius = field_number_or(f, "radius", 10);
    append_effect_edit(ctx,
                       {float(entity.x), float(entity.y), float(radius), float(flags), 5,
                        ignored ? float(ignored->index) : -1.0f,
                        float(field_number_or(f, "eat_probability", 100) / 100), float(tag_bit + 1)},
                       kEffectEditCap);
    if (!only_stain && field_number_or(f, "eat_dynamic_physics_bodies", 1) != 0 && ctx.body_blast)
        ctx.body_blast(entity.x, entity.y, radius, kBlastDurability, kBlastEnergy, kBlastNoReach);
}

}  // namespace

void update_cell_eaters(EffectContext& ctx, ProjectileTwin&, const EntityRecord& entity) {
    if (!ctx.world) return;
    for (const int id : ctx.world->get_components(entity.id, "CellEaterComponent", "", false))
        if (ComponentRecord* c = ctx.world->find_component(id)) run_cell_eater(ctx, c->fields, entity);
}

}  // namespace kr

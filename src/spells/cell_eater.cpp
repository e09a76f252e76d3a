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

// Returns a reference, so a missing field needs a static empty string that outlives the call; a
// found one stays valid while the map entry does.
const std::string& text_of(const FieldMap& f, const std::string& name) {
    static const std::string empty;
    const auto it = f.find(name);
    return it == f.end() ? empty : it->second;
}

void run_cell_eater(EffectContext& ctx, const FieldMap& f, const EntityRecord& entity) {
    // The record is appended even when only stains are eaten; that choice travels in its flags and
    // otherwise only holds back the blast below.
    append_effect_edit(ctx, cell_eater_record(f, float(entity.x), float(entity.y), ctx.materials, ctx.material_tag_bit),
                       kEffectEditCap);
    const bool only_stain = field_number_or(f, "only_stain", 0) != 0;
    if (!only_stain && field_number_or(f, "eat_dynamic_physics_bodies", 1) != 0 && ctx.body_blast)
        ctx.body_blast(entity.x, entity.y, field_number_or(f, "radius", 10), kBlastDurability, kBlastEnergy,
                       kBlastNoReach);
}

}  // namespace

EditRecord cell_eater_record(const FieldMap& f, float x, float y, const MaterialTable* materials,
                             const std::function<int(const std::string& tag)>& tag_bit) {
    const std::string& ignored_name = text_of(f, "ignored_material");
    const MaterialDef* ignored = ignored_name.empty() || !materials ? nullptr : materials->find(ignored_name);
    const std::string& ignored_tag = text_of(f, "ignored_material_tag");
    int flags = field_number_or(f, "only_stain", 0) != 0 ? kEatOnlyStain : 0;
    // A substring search, so the tag also counts inside a longer list. Together with only_stain
    // the flags are 1 | 2 = 3.
    if (ignored_tag.find("[indestructible]") != std::string::npos) flags |= kEatSparesIndestructible;
    // The whole tag text is looked up here, not its separate parts; -1 stands for no bit.
    const int bit = !ignored_tag.empty() && tag_bit ? tag_bit(ignored_tag) : -1;
    // The probability field is a percentage, so 50 becomes 0.5 and the default 100 becomes 1. The
    // bit is shifted by one so that 0 can mean none: bit 0 is sent as 1, and -1 as 0.
    return {x,
            y,
            float(field_number_or(f, "radius", 10)),
            float(flags),
            kCellEatMode,
            ignored ? float(ignored->index) : -1.0f,
            float(field_number_or(f, "eat_probability", 100) / 100),
            float(bit + 1)};
}

void update_cell_eaters(EffectContext& ctx, ProjectileTwin&, const EntityRecord& entity) {
    if (!ctx.world) return;
    for (const int id : ctx.world->get_components(entity.id, "CellEaterComponent", "", false))
        if (ComponentRecord* c = ctx.world->find_component(id)) run_cell_eater(ctx, c->fields, entity);
}

}  // namespace kr

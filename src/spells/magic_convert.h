#pragma once
// The MagicConvertMaterialComponent step of the twins' effect pass: materials
// around the projectile turn into others in rings that grow from min_radius
// to radius, steps_per_frame rings a pass; then the converter loops, ends
// its projectile or stays idle.
#include <vector>

#include "entities/field_readers.h"
#include "spells/effect_context.h"

namespace kr {

// One conversion of a converter: from a material (-1 any) to another.
struct ConversionPair {
    int from = -1;
    int to = 0;
};

// The pairs of a converter's fields, in their order: the single, any and tag conversions to to_material, then
// the array pairs.
std::vector<ConversionPair> conversion_pairs(const FieldMap& fields, const MaterialTable& materials);

// Every enabled such component of the entity. A pass whose ring records do not all fit in the cell-edit list
// keeps its ring for the next pass.
void update_magic_conversion(EffectContext& ctx, ProjectileTwin& twin, const EntityRecord& entity);

}  // namespace kr

#pragma once
// The CellEaterComponent step of the twins' effect pass: an eat record
// around the projectile every pass, and a blast of the rigid-body pixels
// in its radius. The eat record itself serves every eater: projectiles,
// worms and limb bosses.
#include <functional>
#include <string>

#include "entities/field_readers.h"
#include "gpu/edits_record.h"
#include "spells/effect_context.h"

namespace kr {

class MaterialTable;

// Flags of an eat record.
inline constexpr int kEatOnlyStain = 1;
inline constexpr int kEatSparesIndestructible = 2;
inline constexpr float kCellEatMode = 5;

// The eat record of a CellEaterComponent's fields centred at (x, y): its radius, the flags of only_stain and
// of an ignored "[indestructible]" tag, the index of ignored_material (-1 when empty or no material), the
// eat_probability as a rate and the ignored tag's bit + 1 (0 without a tag or a tag_bit service).
EditRecord cell_eater_record(const FieldMap& f, float x, float y, const MaterialTable* materials,
                             const std::function<int(const std::string& tag)>& tag_bit);

// Every enabled such component of the entity.
void update_cell_eaters(EffectContext& ctx, ProjectileTwin& twin, const EntityRecord& entity);

}  // namespace kr

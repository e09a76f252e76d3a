#pragma once
// What a flask holds at a glance: its first MaterialInventoryComponent, the
// material it holds most of and the amount of all its materials together.
#include <string>

namespace kr {

class IEntityWorld;

// The id of the entity's first MaterialInventoryComponent (disabled ones included), 0 when it has none.
// material: the name of the largest entry (the first of equal largest ones); total: the sum of all entries.
// Both are cleared first, so an entity without an inventory or an empty one gives "" and 0.
int material_inventory_summary(IEntityWorld& world, int entity, std::string& material, double& total);

}  // namespace kr

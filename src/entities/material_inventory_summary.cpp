/*
 * Reads the first inventory's list once and takes both the largest entry and the total from it.
 */
#include "entities/material_inventory_summary.h"

#include <vector>

#include "entities/material_inventory.h"
#include "lua/entity_world.h"

namespace kr {

int material_inventory_summary(IEntityWorld& world, int entity, std::string& material, double& total) {
    material.clear();
    total = 0;
    const std::vector<int> inventories = world.get_components(entity, "MaterialInventoryComponent", "", true);
    if (inventories.empty()) return 0;
    const MaterialCounts counts = read_material_counts(world, inventories.front());
    const MaterialCount* largest = nullptr;
    // The whole list is searched because a mix is read in the order of its text, which need not be
    // by amount. The strict comparison keeps the earlier of two equal entries.
    for (const MaterialCount& c : counts)
        if (!largest || c.amount > largest->amount) largest = &c;
    if (largest) material = largest->material;
    total = material_counts_total(counts);
    return inventories.front();
}

}  // namespace kr

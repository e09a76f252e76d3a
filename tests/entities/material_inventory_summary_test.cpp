// A flask at a glance: its first inventory, largest material and total.
#include "entities/material_inventory_summary.h"

#include <gtest/gtest.h>

#include <string>

#include "entities/entity_runtime.h"

namespace kr {
namespace {

TEST(MaterialInventorySummary, FirstInventoryLargestMaterialAndTotal) {
    EntityRuntime world{nullptr, nullptr};
    const int flask = world.create_entity("flask");
    std::string material = "stale";
    double total = -1;
    EXPECT_EQ(material_inventory_summary(world, flask, material, total), 0);
    EXPECT_EQ(material, "");
    EXPECT_EQ(total, 0);

    // The first one counts even when disabled; of equal largest amounts the first wins.
    const int first = world.create_component(flask, "MaterialInventoryComponent",
                                             {{"count_per_material_type.mix", "water:10;acid:300;oil:300"}});
    world.set_component_enabled(first, false);
    world.create_component(flask, "MaterialInventoryComponent", {{"count_per_material_type.mix", "lava:999"}});
    EXPECT_EQ(material_inventory_summary(world, flask, material, total), first);
    EXPECT_EQ(material, "acid");
    EXPECT_EQ(total, 610);

    const int empty_flask = world.create_entity("empty");
    const int empty = world.create_component(empty_flask, "MaterialInventoryComponent", {});
    EXPECT_EQ(material_inventory_summary(world, empty_flask, material, total), empty);
    EXPECT_EQ(material, "");
    EXPECT_EQ(total, 0);
}

}  // namespace
}  // namespace kr

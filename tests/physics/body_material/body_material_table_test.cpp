/*
 * Builds the body material table from a small XML material list and checks the conversion target
 * and static flag held for each source material, and whether the table has any conversion at all.
 */
#include "physics/body_material_table.h"

#include <gtest/gtest.h>

#include "data/fixtures/final_material_table.h"

namespace kr {
namespace {

TEST(BodyMaterialTable, TargetsAndHeldFlags) {
    const MaterialTable t = test::final_material_table(
        "<CellData name=\"air\"/>"
        "<CellData name=\"wood_body\" solid_static_type=\"0\"/>"
        "<CellData name=\"steel_body\" solid_static_type=\"2\"/>"
        "<CellData name=\"wood\" convert_to_box2d_material=\"wood_body\"/>"
        "<CellData name=\"steel\" convert_to_box2d_material=\"steel_body\"/>"
        "<CellData name=\"ghost\" convert_to_box2d_material=\"nothing\"/>"
        "<CellData name=\"blank\" convert_to_box2d_material=\"\"/>");
    const BodyMaterialTable b = build_body_material_table(t);
    ASSERT_EQ(b.target.size(), t.size());
    EXPECT_TRUE(b.any);
    EXPECT_EQ(b.target[size_t(t.find("wood")->index)], t.find("wood_body")->index);
    // The flag is stored under the source but comes from its target: solid_static_type 0 leaves it
    // 0, type 2 sets it.
    EXPECT_EQ(b.static_target[size_t(t.find("wood")->index)], 0);
    EXPECT_EQ(b.target[size_t(t.find("steel")->index)], t.find("steel_body")->index);
    EXPECT_EQ(b.static_target[size_t(t.find("steel")->index)], 1);
    // A name that matches no material and an empty name both give target 0, not -1.
    EXPECT_EQ(b.target[size_t(t.find("ghost")->index)], 0);
    EXPECT_EQ(b.target[size_t(t.find("blank")->index)], 0);
    EXPECT_FALSE(build_body_material_table(test::final_material_table("<CellData name=\"air\"/>")).any);
}

}  // namespace
}  // namespace kr

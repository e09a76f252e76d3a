// Whole-world conversions from the scripts' request to the cell edits of the
// world-rule pass: one edit per pair over the window, again after the view
// moves, never past the edit list's cap.
#include <gtest/gtest.h>

#include <vector>

#include "core/glue/joint_hooks.h"
#include "core/glue/material_conversion_hooks.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/world_state.h"
#include "core/tick/world_rules.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "physics/rigid_body_table.h"
#include "world_hooks_fixture.h"

namespace kr {
namespace {

struct LuaWorldHooksRules : ::testing::Test {
    MaterialTable materials;
    WorldState world;
    EntityWorldState entities;
    std::vector<EditRecord> edits;

    LuaWorldHooksRules() {
        materials.load(test::kCutMaterials);
        entities.world = std::make_unique<EntityRuntime>(nullptr, nullptr);
        attach_material_conversion_hooks(materials, world, entities);
    }
    void convert(int from, int to) {
        testing::internal::CaptureStdout();
        entities.world->convert_material_everywhere(from, to);
        testing::internal::GetCapturedStdout();
    }
};

bool is_conversion_edit(const EditRecord& e, int view_x, int view_y, int from, int to) {
    return e.x == float(view_x + 512) && e.y == float(view_y + 288) && e.radius == 0 && e.mode_a == 514 &&
           e.mode == 6 && e.material == float(from) && e.rate == float(to) && e.mode_b == 0;
}

TEST_F(LuaWorldHooksRules, EachConversionCoversTheWindowAgainAfterAViewMove) {
    queue_conversion_edits(world.conversions, 0, 0, edits);
    EXPECT_TRUE(edits.empty());

    convert(2, 3);
    convert(1, 4);
    convert(0, 2);  // air never converts
    queue_conversion_edits(world.conversions, 100, -50, edits);
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_TRUE(is_conversion_edit(edits[0], 100, -50, 2, 3));
    EXPECT_TRUE(is_conversion_edit(edits[1], 100, -50, 1, 4));

    queue_conversion_edits(world.conversions, 100, -50, edits);  // nothing new, the view stayed
    EXPECT_EQ(edits.size(), 2u);
    queue_conversion_edits(world.conversions, 101, -50, edits);
    ASSERT_EQ(edits.size(), 4u);
    EXPECT_TRUE(is_conversion_edit(edits[3], 101, -50, 1, 4));

    // A new request applies the list again in place; the list's cap holds.
    edits.resize(249);
    convert(3, 2);
    queue_conversion_edits(world.conversions, 101, -50, edits);
    ASSERT_EQ(edits.size(), 250u);
    EXPECT_TRUE(is_conversion_edit(edits[249], 101, -50, 2, 3));
}

// The rigid-body records inside a box, bounds included, lose their nails and joint partners; a reversed box
// holds nothing.
TEST(LuaWorldHooksJoints, RecordsInTheBoxLoseNailsAndPartners) {
    std::vector<RigidBodyRecord> records(3);
    const float xs[] = {10, 20, 30};
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].x = xs[i];
        records[i].y = 5;
        records[i].flags = rigid_flag::nailed | rigid_flag::asleep;
        for (int32_t& p : records[i].joint_partner) p = 2;
    }
    int32_t count = 3;
    RigidBodyTable table;
    table.count = &count;
    table.records = records.data();
    remove_record_joints_in_box(table, 30, 5, 10, 5);
    EXPECT_EQ(records[0].flags & rigid_flag::nailed, rigid_flag::nailed);
    remove_record_joints_in_box(table, 10, 5, 20, 5);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(records[i].flags, rigid_flag::asleep) << i;
        for (int32_t p : records[i].joint_partner) EXPECT_EQ(p, -1) << i;
    }
    EXPECT_EQ(records[2].flags & rigid_flag::nailed, rigid_flag::nailed);
    EXPECT_EQ(records[2].joint_partner[0], 2);
}

}  // namespace
}  // namespace kr

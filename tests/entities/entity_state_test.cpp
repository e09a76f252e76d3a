// The GPU entity record: its defaults at their byte offsets, and the narrowest collision box.
#include <gtest/gtest.h>

#include <cstring>

#include "entities/gpu_entity_table.h"
#include "entity_test_support.h"

namespace kr {
namespace {

// Checks the GPU entity record at the byte level and the collision boxes filled into it. The lanes
// are read by raw offset, not by member name, so a moved or resized member fails here even if the
// C++ code still compiles. Copying with memcpy keeps such reads free of aliasing and alignment
// trouble.
template <class T>
T lane_at(const EntityState& e, size_t offset) {
    T v;
    std::memcpy(&v, reinterpret_cast<const char*>(&e) + offset, sizeof v);
    return v;
}

TEST(GpuEntityRecord, DefaultLanesAtTheirOffsets) {
    const EntityState e;
    EXPECT_EQ(lane_at<float>(e, ent_offset::ex6 + ent_offset::lz), 1e9f);  // byte 248
    EXPECT_EQ(lane_at<float>(e, 252), 1e9f);
    EXPECT_EQ(lane_at<float>(e, 444), -1e9f);
    EXPECT_EQ(lane_at<int32_t>(e, 116), 100);
    EXPECT_EQ(lane_at<int32_t>(e, 136), -4);
}

TEST(GpuEntityRecord, BoxAxesNarrowerThanTwoCellsWiden) {
    const auto wak = test::make_archive({
        {"data/entities/animals/hitbox.xml", R"(<Entity><AnimalAIComponent/>
            <HitboxComponent aabb_min_x="0" aabb_max_x="1" aabb_min_y="-5" aabb_max_y="3"/></Entity>)"},
        {"data/entities/animals/thin.xml", R"(<Entity><AnimalAIComponent/>
            <CharacterDataComponent collision_aabb_min_x="-4" collision_aabb_max_x="4"
                                    collision_aabb_min_y="2" collision_aabb_max_y="2.5"/></Entity>)"},
    });
    GpuEntityTable table(wak.get());
    const EntityState hit = table.fill_creature_state(*table.defs.get("data/entities/animals/hitbox.xml"), {}, false);
    // The x axis, 0 to 1, is only one cell wide and becomes -1 to 1; the y axis spans 8 and stays.
    EXPECT_EQ(hit.box.x, -1);
    EXPECT_EQ(hit.box.y, 1);
    EXPECT_EQ(hit.box.z, -5);
    EXPECT_EQ(hit.box.w, 3);
    const EntityState thin = table.fill_creature_state(*table.defs.get("data/entities/animals/thin.xml"), {}, false);
    EXPECT_EQ(thin.box.x, -4);
    EXPECT_EQ(thin.box.y, 4);
    // A narrow axis is reset around 0, not around its own middle: 2 to 2.5 also becomes -1 to 1.
    EXPECT_EQ(thin.box.z, -1);
    EXPECT_EQ(thin.box.w, 1);
}

}  // namespace
}  // namespace kr

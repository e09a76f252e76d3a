// The rigid-body table attached to a physics system: the forwarded
// operations and the poses coming back after each step.
#include <gtest/gtest.h>

#include <vector>

#include "physics/phys_system.h"
#include "physics/pose_history.h"
#include "physics/rigid_body_table.h"
#include "physics/rigid_shape.h"

namespace {

using kr::RigidBodyRecord;

// The table keeps raw pointers to the two buffers and to the physics system beside it, so an
// Attached has to stay where it was built, and its vectors must not be resized.
struct Attached {
    std::vector<uint32_t> host = std::vector<uint32_t>(kr::kRigidHostBytes / 4);
    std::vector<uint32_t> shape_words = std::vector<uint32_t>(kr::kRigidShapeWords);
    std::vector<uint32_t> cells = std::vector<uint32_t>(size_t(256) * 256);
    kr::RigidBodyTable table;
    kr::phys::PhysSystem phys;

    Attached() {
        phys.switches = {};
        std::vector<kr::phys::MaterialPhys> m(2);
        m[1].collides = 1;
        phys.set_materials(m);
        // Binding comes first because shapes and records are written through these pointers. The
        // physics system is attached before anything is added, so each later shape and body
        // reaches it as well.
        table.bind(host.data(), shape_words.data());
        table.phys = &phys;
    }
    // An opaque 8 x 8 square has its centroid at (4, 4). With pivot (0, 0), a body placed at y =
    // 50 therefore starts with its centre at 54, the height the tests compare against.
    int add_square(int owner, double x, double y) {
        const std::vector<uint32_t> px(64, 0xFF000000u);
        const int shape = table.add_shape(*kr::make_rigid_shape(px.data(), 8, 8));
        return table.add_body(shape, owner, 0, 0, x, y);
    }
    void step(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            // The physics moves only its own bodies. The records change when pull_poses copies the
            // poses back, so it runs after each tick.
            phys.step(cells.data(), 0, 0, 256, 256, nullptr);
            table.pull_poses();
        }
    }
};

TEST(RigidBodyTable, AttachedTableForwardsAndPullsPoses) {
    Attached a;
    const int falling = a.add_square(3, 100, 50);
    const int nailed = a.add_square(4, 150, 50);
    ASSERT_EQ(a.phys.shapes.size(), 2u);
    EXPECT_TRUE(a.phys.slots[size_t(falling)].live);
    a.table.nail(nailed, 4, 4, -1.0, 0.0);  // a negative radius always holds
    a.table.set_collision_group(falling, 1, true);
    EXPECT_EQ(a.phys.slots[size_t(falling)].group, -2);
    EXPECT_TRUE(a.table.add_joint(falling, nailed, 0, 0, 1.0, 2, -1));  // kind 2 lives in the physics
    // Emptied so that the new joint does not tie the falling body to the nailed one during the
    // steps below.
    a.phys.slots[size_t(falling)].joints.clear();

    a.step(20);  // the chunks are built from the 16th step on; the body falls from then
    const RigidBodyRecord& r = a.table.record(falling);
    const kr::phys::BodyState st = a.phys.body_state(falling);
    // The record stores floats, so the physics value is narrowed before the two are compared.
    EXPECT_FLOAT_EQ(r.y, float(st.y));
    EXPECT_GT(r.y, 54.0f);
    EXPECT_GT(r.vy, 0.0f);
    EXPECT_EQ(r.prev_y, r.y);
    // One masked comparison checks two things: cpu_pose is set and asleep is clear.
    EXPECT_EQ(r.flags & (kr::rigid_flag::cpu_pose | kr::rigid_flag::asleep), kr::rigid_flag::cpu_pose);
    EXPECT_EQ(a.table.record(nailed).flags & kr::rigid_flag::nailed, kr::rigid_flag::nailed);
    EXPECT_FLOAT_EQ(a.table.record(nailed).y, 54.0f);

    a.table.remove_owner(3);
    EXPECT_FALSE(a.phys.slots[size_t(falling)].live);
    // The reference still points at the freed record's memory in the host array, so the old height
    // is copied to tell whether another step writes there.
    const float y_before = r.y;
    a.step(1);
    EXPECT_EQ(r.y, y_before);  // a free record is left alone
}

TEST(RigidBodyTable, PoseHistoryKeepsTheNewest180Ticks) {
    Attached a;
    const int body = a.add_square(7, 100, 50);
    a.step(1);
    kr::PoseHistory history;
    kr::PoseLookups lookups;
    lookups.body_material = [](int b) { return b == 0 ? 12 : -1; };
    // The lookups form a chain: the body's owner is slot 7, that slot gives entity 70, and the
    // entity gives the file name.
    lookups.slot_entity = [](int slot) { return slot == 7 ? 70 : 0; };
    lookups.entity_file = [](int entity) { return entity == 70 ? std::string("data/entities/props/crate.xml") : ""; };
    // The loop records 181 frames without stepping the physics. Frame 1 drops out, which leaves
    // frames 2 to 181, exactly 180 entries.
    for (int frame = 1; frame <= 181; ++frame) kr::record_physics_poses(history, frame, a.phys, a.table, lookups);
    ASSERT_EQ(history.size(), 180u);
    EXPECT_EQ(history.front().frame, 2);
    EXPECT_EQ(history.back().frame, 181);
    ASSERT_EQ(history.back().rows.size(), 1u);
    const kr::PoseRow& row = history.back().rows[0];
    EXPECT_EQ(row.snap.body, body);
    EXPECT_EQ(row.slot, 7);
    EXPECT_EQ(row.entity, 70);
    EXPECT_EQ(row.material, 12);
    EXPECT_EQ(row.flags, a.table.record(body).flags);
    EXPECT_EQ(row.file, "data/entities/props/crate.xml");

    // A physics slot that is no record of the table gets the defaults.
    const std::vector<uint32_t> px(4, 0xFF000000u);
    // Slot 5 is set in the physics directly, past the table, whose only record is 0. The next step
    // also runs pull_poses with such a slot present.
    a.phys.set_body(5, a.phys.add_shape(*kr::make_rigid_shape(px.data(), 2, 2), -1), 0, 0, 30, 30);
    a.step(1);
    // The lookups are empty functions this time, so recording has to manage without calling them.
    kr::record_physics_poses(history, 182, a.phys, a.table, {});
    ASSERT_EQ(history.back().rows.size(), 2u);
    const kr::PoseRow& stray = history.back().rows[1];
    EXPECT_EQ(stray.snap.body, 5);
    EXPECT_EQ(stray.slot, -1);
    EXPECT_EQ(stray.entity, 0);
    EXPECT_EQ(stray.material, -1);
    EXPECT_TRUE(stray.file.empty());
}

}  // namespace

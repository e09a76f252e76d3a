/*
 * Checks the table of rigid bodies and shapes on its own, with no physics system attached, by
 * reading back the words it writes into two plain arrays. A test binds a table to fresh arrays,
 * adds shapes made by `block`, adds bodies that refer to those shapes by slot, and then calls
 * setters, joints or impulses. Shapes have to come before bodies, since a body with an unknown
 * shape slot is refused. References returned by record() and header() point into the arrays, so
 * they show later changes without being fetched again.
 */
#include "physics/rigid_body_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "physics/rigid_shape.h"

namespace {

using kr::RigidBodyRecord;
using kr::RigidBodyTable;
using kr::RigidShape;

// The two mapped buffers, as host arrays.
struct Buffers {
    // The filler lets a test tell words that bind() clears from words it leaves alone.
    std::vector<uint32_t> host = std::vector<uint32_t>(kr::kRigidHostBytes / 4, 0xDEADBEEFu);
    std::vector<uint32_t> shapes = std::vector<uint32_t>(kr::kRigidShapeWords, 0);
    RigidBodyTable table;
    Buffers() { table.bind(host.data(), shapes.data()); }
};

// A w x h shape, fully solid, with `points` outline points and the given centroid.
RigidShape block(int w, int h, int points = 1, double cx = 0.5, double cy = 0.5) {
    RigidShape s;
    s.width = w;
    s.height = h;
    s.mask.assign(size_t(w) * size_t(h), 1);
    s.centroid_x = cx;
    s.centroid_y = cy;
    s.pixel_count = double(w) * h;
    // The radius is 2 whatever the size of the block, and the reach distances in the impulse test
    // count on it.
    s.radius = 2.0;
    // Each outline point takes two words and each mask pixel one, so block(1, 2) uses 2 + 2 = 4
    // words of shape data.
    s.outline.assign(size_t(points), kr::phys::DPoint{0.25, -0.5});
    return s;
}

TEST(RigidBodyTable, BindEmptiesTheCountBlockAndTheShapes) {
    Buffers b;
    EXPECT_EQ(*b.table.count, 0);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(b.host[size_t(i)], 0u);
    EXPECT_EQ(b.host[4], 0xDEADBEEFu);  // records are left alone
    EXPECT_EQ(b.table.shape_words, 8192u);
    EXPECT_EQ(b.table.shape_count, 0);
}

TEST(RigidBodyTable, RecordsRunOutAtTheLimitAndFreedOnesAreReusedLowestFirst) {
    Buffers b;
    const int shape = b.table.add_shape(block(1, 1));
    ASSERT_EQ(shape, 0);
    EXPECT_EQ(b.table.add_body(-1, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(b.table.add_body(1, 0, 0, 0, 0, 0), -1);  // a shape slot not handed out
    // Two neighbouring records share an owner: i / 2 puts records 2 and 3 under owner 101, and 6
    // and 7 under 103. Removing one owner thus frees a pair.
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(b.table.add_body(shape, 100 + i / 2, 0, 0, 0, 0), i);
    EXPECT_FALSE(b.table.can_add_body());
    EXPECT_EQ(b.table.add_body(shape, 7, 0, 0, 0, 0), -1);

    // The higher pair is freed first, so getting record 2 next proves that the lowest free index
    // wins and not the one freed earliest.
    b.table.remove_owner(103);  // records 6 and 7
    b.table.remove_owner(101);  // records 2 and 3
    EXPECT_TRUE(b.table.is_free(2) && b.table.is_free(3) && b.table.is_free(6) && b.table.is_free(7));
    EXPECT_TRUE(b.table.can_add_body());
    b.table.record(2).angle = 1.0f;  // an old record is overwritten whole
    EXPECT_EQ(b.table.add_body(shape, 9, 0, 0, 0, 0), 2);
    EXPECT_EQ(b.table.record(2).angle, 0.0f);
    EXPECT_EQ(b.table.record(2).flags, 0u);
    EXPECT_EQ(b.table.record(2).owner, 9);
    EXPECT_EQ(b.table.add_body(shape, 9, 0, 0, 0, 0), 3);
    // The count is a high-water mark, not the number of live bodies: four records were freed and
    // two reused, yet it stays at 1024. Code that walks the records has to skip the free ones.
    EXPECT_EQ(*b.table.count, 1024);
}

TEST(RigidBodyTable, TheBodyStartsAtItsCentroidWithTheDefaults) {
    Buffers b;
    const int shape = b.table.add_shape(block(25, 41, 3, 12.5, 20.5));
    ASSERT_EQ(b.table.add_body(shape, 5, 10, 20, 100, 200), 0);
    EXPECT_EQ(*b.table.count, 1);
    const RigidBodyRecord& r = b.table.record(0);
    // The centre is the position minus the pivot plus the centroid: 100 - 10 + 12.5 = 102.5, and
    // 200 - 20 + 20.5 = 200.5.
    EXPECT_FLOAT_EQ(r.x, 102.5f);
    EXPECT_FLOAT_EQ(r.y, 200.5f);
    EXPECT_EQ(r.prev_x, r.x);
    EXPECT_EQ(r.prev_y, r.y);
    EXPECT_EQ(r.pivot_x, 10.0f);
    EXPECT_EQ(r.pivot_y, 20.0f);
    EXPECT_EQ(r.shape, shape);
    EXPECT_EQ(r.owner, 5);
    EXPECT_EQ(r.friction, 0.3f);
    EXPECT_EQ(r.restitution, 0.2f);
    EXPECT_EQ(r.density, 1.0f);
    EXPECT_EQ(r.liquid_drag, 0.7f);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(r.joint_partner[k], -1);
}

TEST(RigidBodyTable, ShapeWordsAndHeaderFollowTheShape) {
    Buffers b;
    RigidShape s = block(2, 2, 2, 1.0, 1.5);
    s.mask = {1, 0, 1, 1};
    s.moment = 4.0;
    ASSERT_EQ(b.table.add_shape(s), 0);
    const kr::RigidShapeHeader& h = b.table.header(0);
    EXPECT_EQ(h.width, 2);
    // Shape data begins at word 8192. The four mask pixels fill 8192 to 8195, the outline starts
    // at 8196, and its two points take four words, so the next free word is 8200.
    EXPECT_EQ(h.mask_word, 8192u);
    EXPECT_EQ(h.outline_word, 8196u);
    EXPECT_EQ(h.outline_points, 2u);
    EXPECT_EQ(h.centroid_y, 1.5f);
    EXPECT_EQ(h.moment, 4.0f);
    EXPECT_EQ(std::vector<uint32_t>(b.shapes.begin() + 8192, b.shapes.begin() + 8196),
              (std::vector<uint32_t>{1, 0, 1, 1}));
    float outline[4];
    // The outline is stored as float bits in integer words, so memcpy reads it back without
    // breaking the aliasing rules.
    std::memcpy(outline, &b.shapes[8196], sizeof outline);
    EXPECT_EQ(outline[0], 0.25f);
    EXPECT_EQ(outline[3], -0.5f);
    EXPECT_EQ(b.table.shape_words, 8200u);
    EXPECT_EQ(b.table.shape_info[0].centroid_x, 1.0f);
}

TEST(RigidBodyTable, TheShapePast512CompactsAwayShapesNoLiveRecordUses) {
    Buffers b;
    std::vector<RigidShape> shapes;
    for (int k = 0; k < 512; ++k) {
        RigidShape s = block(1, 2);
        // Odd shapes have both pixels set and even ones only the first, so shape 3's mask can be
        // recognised after it has moved.
        s.mask = {1, uint8_t(k & 1)};
        ASSERT_EQ(b.table.add_shape(s), k);
    }
    ASSERT_EQ(b.table.add_body(0, 1, 0, 0, 0, 0), 0);
    ASSERT_EQ(b.table.add_body(3, 2, 0, 0, 0, 0), 1);
    b.table.remove_owner(1);  // shape 0 is no longer used

    // All 512 slots are taken while the data uses only 512 * 4 = 2048 words, so it is the slots
    // that run out and force the compaction.
    const int slot = b.table.add_shape(block(3, 1));
    EXPECT_EQ(slot, 0);
    // The epoch goes up once per compaction. Word offsets read from a header earlier are stale
    // after that and have to be read again.
    EXPECT_EQ(b.table.shape_epoch, 1u);
    EXPECT_EQ(b.table.shape_count, 512);
    // Shape 3 moved to the front, with its mask and outline; the others are gone.
    const kr::RigidShapeHeader& h3 = b.table.header(3);
    // Compaction moves a shape's words but keeps its slot number, so record 1 can go on naming
    // shape 3. Mask and outline now fill words 8192 to 8195.
    EXPECT_EQ(h3.mask_word, 8192u);
    EXPECT_EQ(h3.outline_word, 8194u);
    EXPECT_EQ(b.shapes[8192], 1u);
    EXPECT_EQ(b.shapes[8193], 1u);
    EXPECT_EQ(b.table.header(1).width, 0);
    EXPECT_EQ(b.table.header(1).mask_word, 0u);
    EXPECT_EQ(b.table.header(0).mask_word, 8196u);  // the new shape after the kept one
    // The new 3 x 1 shape adds three mask words and one outline point of two words, which ends the
    // data at 8201.
    EXPECT_EQ(b.table.shape_words, 8196u + 3 + 2);
    EXPECT_EQ(b.table.shape_in_use[1], 0);
    EXPECT_EQ(b.table.shape_in_use[3], 1);
    EXPECT_EQ(b.table.add_shape(block(1, 1)), 1);  // the next lowest freed slot, no new compaction
    EXPECT_EQ(b.table.shape_epoch, 1u);
}

TEST(RigidBodyTable, ShapeFitsPredictsWhatAddShapeDoes) {
    Buffers b;
    // A live shape of 1,000,000 words and one of 40,000 that only a body keeps.
    ASSERT_EQ(b.table.add_shape(block(1000, 1000, 0)), 0);
    ASSERT_EQ(b.table.add_shape(block(200, 200, 0)), 1);
    // Only a live record protects a shape from compaction, so both shapes get a body before space
    // runs short.
    ASSERT_EQ(b.table.add_body(0, 1, 0, 0, 0, 0), 0);
    ASSERT_EQ(b.table.add_body(1, 2, 0, 0, 0, 0), 1);
    // 376 words are left: 4 x 4 with the largest outline fits, 20 x 20 does not.
    EXPECT_TRUE(b.table.shape_fits(4, 4));
    // The mask alone needs 20 * 20 = 400 words, more than are left, whatever the outline takes.
    EXPECT_FALSE(b.table.shape_fits(20, 20));
    EXPECT_EQ(b.table.add_shape(block(20, 20, 0)), -1);
    // A failed add_shape can still have moved the data, so a caller has to check the epoch even
    // after -1.
    EXPECT_EQ(b.table.shape_epoch, 1u);  // it compacted all the same
    // Without the body of shape 1 a compaction makes room.
    b.table.remove_owner(2);
    // The prediction already counts the 40,000 words of shape 1 as free, although they are
    // reclaimed only by the compaction inside the next add_shape.
    EXPECT_TRUE(b.table.shape_fits(20, 20));
    EXPECT_EQ(b.table.add_shape(block(20, 20, 0)), 1);
    EXPECT_EQ(b.table.shape_epoch, 2u);
    EXPECT_EQ(b.table.header(1).mask_word, 8192u + 1000000u);
}

TEST(RigidBodyTable, JointsFillOneSlotInEachRecord) {
    Buffers b;
    const int sa = b.table.add_shape(block(4, 4, 1, 2.0, 2.0));
    const int sb = b.table.add_shape(block(4, 4, 1, 1.0, 3.0));
    const int a = b.table.add_body(sa, 1, 0, 0, 0, 0);
    const int c = b.table.add_body(sb, 2, 0, 0, 0, 0);
    ASSERT_TRUE(b.table.add_joint(a, c, 5, 6, 3.0, 11112, -1));
    const RigidBodyRecord& ra = b.table.record(a);
    const RigidBodyRecord& rc = b.table.record(c);
    EXPECT_EQ(ra.joint_partner[0], c);
    EXPECT_EQ(rc.joint_partner[0], a);
    // Kind 11112 stores its value negated, so 3.0 reads -3.0 in both records.
    EXPECT_EQ(ra.joint_value[0], -3.0f);
    EXPECT_EQ(rc.joint_value[0], -3.0f);
    // Each anchor holds the joint point relative to the record's own centroid, then relative to
    // the partner's: (5 - 2, 6 - 2) = (3, 4) and (5 - 1, 6 - 3) = (4, 3). The partner's record has
    // the two pairs swapped.
    EXPECT_EQ(std::vector<float>(ra.joint_anchor[0], ra.joint_anchor[0] + 4), (std::vector<float>{3, 4, 4, 3}));
    EXPECT_EQ(std::vector<float>(rc.joint_anchor[0], rc.joint_anchor[0] + 4), (std::vector<float>{4, 3, 3, 4}));
    ASSERT_TRUE(b.table.add_joint(a, c, 0, 0, 2.0, 1, -1));
    EXPECT_EQ(ra.joint_value[1], 2.0f);  // other kinds keep the sign

    // Kind 2 lives only in the physics system.
    EXPECT_FALSE(b.table.add_joint(a, c, 0, 0, 1.0, 2, -1));
    EXPECT_EQ(ra.joint_partner[2], -1);
    // Once either record is full, the joint goes into neither.
    const int d = b.table.add_body(sb, 3, 0, 0, 0, 0);
    // Record a already uses two of its four joint slots, and these two calls fill the rest. The
    // next joint is refused although c still has two free, because a joint needs a slot on both
    // sides.
    EXPECT_TRUE(b.table.add_joint(a, d, 0, 0, 0, 1, -1));
    EXPECT_TRUE(b.table.add_joint(a, d, 0, 0, 0, 1, -1));
    EXPECT_FALSE(b.table.add_joint(a, c, 0, 0, 0, 1, -1));
    EXPECT_EQ(rc.joint_partner[2], -1);
}

TEST(RigidBodyTable, CopyPropertiesTakesCoefficientsGroupDampingAndThreeFlags) {
    Buffers b;
    const int s = b.table.add_shape(block(1, 1));
    const int src = b.table.add_body(s, 1, 0, 0, 0, 0);
    const int dst = b.table.add_body(s, 2, 0, 0, 0, 0);
    b.table.set_friction_restitution(src, 0.9, 0.1);
    b.table.set_density(src, 2.5);
    b.table.set_collision_group(src, 7, false);
    // The value 0.7 arrives in the copy as 1.0, so the group switch is not passed on bit for bit.
    b.table.record(src).group_on = 0.7f;
    b.table.set_body_flags(src, 0.25, 0.5, true, false, false, false);
    b.table.record(src).flags |= kr::rigid_flag::sink | kr::rigid_flag::chunk | kr::rigid_flag::nailed;
    b.table.record(dst).flags |= kr::rigid_flag::not_platform | kr::rigid_flag::bullet;

    // The record is copied by value because its owner is removed before the properties are
    // applied. copy_properties takes a record and not an index, so the source body may already be
    // gone.
    const RigidBodyRecord saved = b.table.record(src);
    b.table.remove_owner(1);
    b.table.copy_properties(dst, saved);
    const RigidBodyRecord& r = b.table.record(dst);
    EXPECT_EQ(r.friction, 0.9f);
    EXPECT_EQ(r.restitution, 0.1f);
    EXPECT_EQ(r.density, 2.5f);
    EXPECT_EQ(r.group, 7.0f);
    EXPECT_EQ(r.group_on, 1.0f);
    EXPECT_EQ(r.linear_damping, 0.25f);
    EXPECT_EQ(r.angular_damping, 0.5f);
    // sink and chunk come from the source, and not_platform is cleared because the source lacks
    // it. The source's nailed flag is not taken over, and the target keeps its own bullet flag.
    EXPECT_EQ(r.flags, kr::rigid_flag::sink | kr::rigid_flag::chunk | kr::rigid_flag::bullet);
}

TEST(RigidBodyTable, SettersWriteTheirWords) {
    Buffers b;
    const int s = b.table.add_shape(block(1, 1));
    const int i = b.table.add_body(s, 1, 0, 0, 0, 0);
    b.table.set_velocity(i, 1.5, -2.0, 0.25);
    b.table.set_bullet(i, true);
    b.table.set_sink(i);
    b.table.nail(i, 3, 4, -1.0, 1.0);
    const RigidBodyRecord& r = b.table.record(i);
    EXPECT_EQ(r.vx, 1.5f);
    EXPECT_EQ(r.vy, -2.0f);
    EXPECT_EQ(r.omega, 0.25f);
    EXPECT_EQ(r.nail_strength, -1.0f);
    EXPECT_EQ(r.nail_break, 1.0f);
    EXPECT_EQ(r.flags, kr::rigid_flag::bullet | kr::rigid_flag::sink | kr::rigid_flag::nailed);
    // A second nail replaces the first in the same fields: nail_x goes from 3 to 5 and the
    // strength from -1 to 14.
    b.table.surface_nail(i, 5, 6, 0, -10, 1.3);
    EXPECT_EQ(r.nail_x, 5.0f);
    EXPECT_EQ(r.nail_strength, 14.0f);
    EXPECT_EQ(r.nail_break, 1.3f);
    b.table.set_body_flags(i, 0, 0, true, false, false, false);
    // set_body_flags rewrites the bullet bit too, so a set_bullet call made before it is lost.
    EXPECT_EQ(r.flags & kr::rigid_flag::bullet, 0u);
}

TEST(RigidBodyTable, UnattachedImpulsesChangeTheRecordsAndWakeThem) {
    Buffers b;
    RigidShape sh = block(4, 5);  // 20 pixels, radius 2
    const int s = b.table.add_shape(sh);
    const int i = b.table.add_body(s, 1, 0.5, 0.5, 50, 52);  // centre (50, 52)
    RigidBodyRecord& r = b.table.record(i);
    r.flags |= kr::rigid_flag::asleep | kr::rigid_flag::nailed;
    r.sleep_timer = 40;

    // Exactly 2 pixels below the blast: straight up, spun negatively, nailed or not.
    b.table.radial_impulse(50, 50, 8, 3.0);
    const double k = 3.0;  // d = 0: the full strength, mass 20 gives the divisor 1
    EXPECT_FLOAT_EQ(r.vx, 0.0f);
    EXPECT_FLOAT_EQ(r.vy, float(-k));
    EXPECT_FLOAT_EQ(r.omega, float(-0.05 * k));
    EXPECT_EQ(r.flags & kr::rigid_flag::asleep, 0u);
    EXPECT_EQ(r.sleep_timer, 0u);

    // Out of reach: radius 8 + shape radius 2.
    r = RigidBodyRecord{.x = 50, .y = 52 + 10.5f, .shape = s, .owner = 1};
    b.table.radial_impulse(50, 50, 8, 3.0);
    EXPECT_EQ(r.vy, 0.0f);

    // The box push is capped at the largest change, then turned into pixels per frame.
    r = RigidBodyRecord{.x = 50, .y = 52, .shape = s, .owner = 1, .flags = kr::rigid_flag::asleep};
    // The centre is 10 pixels from the box's middle and the reach is 8 + 2 = 10, so a body exactly
    // on the limit is still pushed. The capped change of 6 becomes a speed of 1 pixel per frame.
    b.table.push_in_box(40, 52, 8, 200.0, 0.0, 6.0);  // 10 / 20 = 10 per unit mass, capped to 6
    EXPECT_FLOAT_EQ(r.vx, 1.0f);
    EXPECT_EQ(r.flags, 0u);
    b.table.push_in_box(30, 52, 8, 200.0, 0.0, 6.0);  // 20 px away, reach 10
    EXPECT_FLOAT_EQ(r.vx, 1.0f);

    r.flags = kr::rigid_flag::asleep;
    b.table.wake_in_radius(50, 42, 7.0);  // 10 px, reach 9
    EXPECT_EQ(r.flags, kr::rigid_flag::asleep);
    // The reach is now 8 + 2 = 10, equal to the distance, and that is enough to wake the body.
    b.table.wake_in_radius(50, 42, 8.0);
    EXPECT_EQ(r.flags, 0u);
}

}  // namespace

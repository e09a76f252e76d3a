// Contacts: which pairs collide, canonical order, impulses carried by id,
// sensors, sleeping bodies and destruction.
#include <gtest/gtest.h>

#include "physics/cpu/contacts.h"
#include "world_builders.h"

namespace kerva::cpu {
namespace {

using namespace testing;

TEST(CpuWorldContacts, WhichPairsMayCollide) {
    struct Case {
        BodyType a;
        BodyType b;
        bool collide;
    };
    // A pair needs at least one dynamic body, so static against kinematic is refused while
    // kinematic against dynamic is allowed.
    for (const Case c :
         {Case{BodyType::static_body, BodyType::static_body, false},
          Case{BodyType::static_body, BodyType::kinematic, false}, Case{BodyType::kinematic, BodyType::dynamic, true},
          Case{BodyType::static_body, BodyType::dynamic, true}}) {
        WorldToi w;
        const int a = add_box(w, c.a, {0, 0}, 0.5, 0.5);
        const int b = add_box(w, c.b, {0.5, 0}, 0.5, 0.5);
        EXPECT_EQ(pair_may_collide(w, w.bodies[a].fixture_list[0], w.bodies[b].fixture_list[0], {}), c.collide);
    }

    WorldToi w;
    const int body = add_box(w, BodyType::dynamic, {0, 0}, 0.5, 0.5);
    add_fixture(w, body, box_piece(0.5, 0.5, {0.2, 0}));
    // Fixtures 0 and 1 are the first two made in this world and sit on the same body, so they
    // never collide although they overlap.
    EXPECT_FALSE(pair_may_collide(w, 0, 1, {}));
    w.step(tick, {});
    EXPECT_TRUE(w.contact_list.empty());

    ContactListeners veto;
    // The filter can only be seen to matter because the same pair passes with empty listeners just
    // below.
    veto.pair_filter = [](WorldToi&, int, int) { return false; };
    const int other = add_box(w, BodyType::static_body, {0, 0.5}, 0.5, 0.5);
    EXPECT_TRUE(pair_may_collide(w, 0, w.bodies[other].fixture_list[0], {}));
    EXPECT_FALSE(pair_may_collide(w, 0, w.bodies[other].fixture_list[0], veto));
}

TEST(CpuWorldContacts, FilterGroupsAndMasks) {
    struct Case {
        CollisionFilter a;
        CollisionFilter b;
        bool match;
    };
    // Each filter is category, mask, group. Equal negative groups (-3) refuse despite full masks,
    // and equal positive groups (4) accept despite zero masks. With zero or unequal groups the
    // masks decide, and both sides must agree: 0xFFFE lacks bit 1, the category of the other
    // fixture, and 0xFFFB lacks bit 4.
    for (const Case c : {Case{{1, 0xFFFF, -3}, {1, 0xFFFF, -3}, false}, Case{{1, 0, 4}, {2, 0, 4}, true},
                         Case{{1, 0xFFFF, 0}, {2, 0xFFFE, 0}, false}, Case{{2, 0xFFFB, 1}, {4, 0xFFFF, 2}, false},
                         Case{{2, 0xFFFF, 1}, {4, 0xFFFF, 2}, true}})
        EXPECT_EQ(filters_match(c.a, c.b), c.match);
}

TEST(CpuWorldContacts, CircleAgainstPolygonIsStoredPolygonFirst) {
    WorldToi w = game_world();
    // The ball is created before the box, so creation order alone would put the circle first. The
    // stored contact must have the polygon as side A anyway, because compute_manifold refuses a
    // circle followed by a polygon.
    const int ball = add_body(w, BodyType::dynamic, {0, -0.6});
    add_fixture(w, ball, circle_piece(0.2));
    add_box(w, BodyType::static_body, {0, 0}, 2.0, 0.5);
    w.step(tick, {});
    ASSERT_EQ(w.contact_list.size(), 1u);
    const WorldContact& c = w.contacts[w.contact_list[0]];
    EXPECT_EQ(w.fixtures[c.fixture_a].pieces[c.piece_a].vertices.size(), 4u);
    // A circle is a piece with a single vertex, a box has four and an edge has two.
    EXPECT_EQ(w.fixtures[c.fixture_b].pieces[c.piece_b].vertices.size(), 1u);

    FixturePiece e1, e2;
    e1.vertices = {{-1, 0}, {1, 0}};
    e2.vertices = {{-1, 0.01}, {1, 0.01}};
    WorldToi edges;
    add_fixture(edges, add_body(edges, BodyType::dynamic, {}), e1);
    add_fixture(edges, add_body(edges, BodyType::static_body, {}), e2);
    // The two edges are only 0.01 apart and one body is dynamic, so body types would allow the
    // pair. Edge against edge still makes no contact.
    edges.step(tick, {});
    EXPECT_TRUE(edges.contact_list.empty());
}

TEST(CpuWorldContacts, ImpulsesFollowTheirFeatureIds) {
    WorldToi w = game_world();
    add_box(w, BodyType::static_body, {0, 0}, 10.0, 0.5);
    // The box bottom is at -0.99 + 0.5 = -0.49, which is 0.01 inside the slab whose top is at
    // -0.5. Y grows downwards here.
    const int box = add_box(w, BodyType::dynamic, {0, -0.99}, 0.5, 0.5);
    for (int i = 0; i < 30; ++i) w.step(tick, {});
    const int ci = w.contact_list[0];
    WorldContact& c = w.contacts[ci];
    ASSERT_EQ(c.manifold.point_count, 2);
    EXPECT_GT(c.impulses[0].normal, 0.0);
    // Distinct marker values show afterwards which old point an impulse came from.
    c.impulses[0].normal = 11.0;
    c.impulses[1].normal = 22.0;
    // The id is kept because the surviving point moves to index 0 whichever corner it was, so its
    // position in the array tells nothing.
    const ContactId second = c.manifold.points[1].id;
    // Tilt the box so that only one corner touches; the point keeps its impulse.
    w.set_transform(box, 0.0, -1.0, 0.3);
    // The contact is refreshed directly instead of through step, so the solver cannot change the
    // marker impulses before they are read.
    update_contact(w, ci, {});
    ASSERT_EQ(w.contacts[ci].manifold.point_count, 1);
    const double kept = w.contacts[ci].manifold.points[0].id == second ? 22.0 : 11.0;
    EXPECT_EQ(w.contacts[ci].impulses[0].normal, kept);
    // The slot without a point must be zeroed, or an old impulse could be picked up when a second
    // point returns.
    EXPECT_EQ(w.contacts[ci].impulses[1].normal, 0.0);
}

TEST(CpuWorldContacts, SensorsReportTouchingButAreNeverSolved) {
    WorldToi w = game_world();
    const int ground = add_body(w, BodyType::static_body, {0, 0});
    WorldFixture sensor;
    sensor.sensor = 1;
    sensor.pieces = {box_piece(10.0, 0.5)};
    w.create_fixture(ground, sensor, {});
    const int box = add_box(w, BodyType::dynamic, {0, -2.0}, 0.5, 0.5);
    // A box falling right through the sensor must touch once and leave once. The pre-solve count
    // stays at zero because a sensor contact is never handed to the solver.
    int begins = 0, ends = 0, pre = 0;
    ContactListeners l;
    l.touch_begin = [&](WorldToi&, int) { ++begins; };
    l.touch_end = [&](WorldToi&, int) { ++ends; };
    l.pre_solve = [&](WorldToi&, int, const ContactManifold&) { ++pre; };
    for (int i = 0; i < 120; ++i) w.step(tick, l);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(pre, 0);
    EXPECT_GT(w.bodies[box].sweep.c.y, 3.0);  // fell through
}

TEST(CpuWorldContacts, SleepingBodyContactIsLeftAloneAndDestructionEndsTouching) {
    WorldToi w = game_world();
    add_box(w, BodyType::static_body, {0, 0}, 10.0, 0.5);
    const int box = add_box(w, BodyType::dynamic, {0, -0.99}, 0.5, 0.5);
    for (int i = 0; i < 120; ++i) w.step(tick, {});
    // The rest of the test relies on the box being asleep, since an awake body would have its
    // contact refreshed.
    ASSERT_FALSE(w.bodies[box].awake);
    const int ci = w.contact_list[0];
    const ContactManifold before = w.contacts[ci].manifold;
    // Writing the field bypasses set_transform, so nothing wakes the body. A refresh would see the
    // box five units above the slab and end the touch.
    w.bodies[box].transform.y -= 5.0;  // not a real move: refresh must not look
    w.step(tick, {});
    EXPECT_EQ(w.contacts[ci].manifold.points[0].local_point.x, before.points[0].local_point.x);
    EXPECT_TRUE(w.contacts[ci].touching);
    // The transform is put back so that destruction starts from a consistent resting state.
    w.bodies[box].transform.y += 5.0;

    int ends = 0;
    ContactListeners l;
    l.touch_end = [&](WorldToi& world, int c) {
        ++ends;
        // The listener runs while the contact is still alive, so an owner may read it there. Its
        // slot is released only afterwards.
        EXPECT_TRUE(world.contacts[c].alive);
    };
    EXPECT_TRUE(w.destroy_body(box, l));
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(w.contacts[ci].alive);
    // The freed slot goes to the back of the free list, and a stored contact index must not be
    // used after this point.
    EXPECT_EQ(w.contact_free.back(), ci);
    EXPECT_TRUE(w.contact_list.empty());
}

}  // namespace
}  // namespace kerva::cpu

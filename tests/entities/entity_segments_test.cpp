// Segmented entities of the GPU entity table: worm segments, verlet chain
// points and pins, limb boss limbs and verlet anchors.
#include <gtest/gtest.h>

#include "entities/entity_switches.h"
#include "entities/gpu_entity_table.h"
#include "entity_test_support.h"
#include "switch_guard.h"

namespace kr {
namespace {

// Spawns segmented entities from in-memory XML and sprites, then reads back what each spawn
// appended to the GpuEntityTable. A spawn returns the slot of its head; the segments, points or
// limbs follow in consecutive slots, so the tests reach them as head + 1 and up. The sprites,
// worm_segments, limbs and verlet_anchors must all point back into that run. The fixture shares
// one archive and one table within a test, while the capacity test builds fresh tables to see that
// a refused spawn leaves no trace.
std::string worm_file() {
    std::string text = R"(<Entity><WormComponent hitbox_radius="3"/>)";
    // 25 sprites are five more than the 20 segments the worm test expects. Each z_index equals its
    // place in the XML, so any sorting by z_index, highest first, would show up.
    for (int i = 0; i < 25; ++i)
        text += R"(<SpriteComponent image_file="data/img/seg.png" z_index=")" + std::to_string(i) + R"("/>)";
    return text + "</Entity>";
}

// The two images differ in width, 3 and 5, so that limb widths can be told apart.
// data/img/missing.png is named by boss.xml but has no entry here, which makes that limb's only
// sprite fail to load.
std::map<std::string, std::string> segment_files() {
    return {
        {"data/img/seg.png", test::png_file(3, 2, std::vector<uint32_t>(6, 0xFF808080u))},
        {"data/img/limb.png", test::png_file(5, 4, std::vector<uint32_t>(20, 0xFF406080u))},
        {"data/e/worm.xml", worm_file()},
        {"data/e/rope_long.xml", R"(<Entity><VerletPhysicsComponent num_points="100"/></Entity>)"},
        {"data/e/rope_short.xml", R"(<Entity>
            <VerletPhysicsComponent num_points="1" resting_distance="3" simulate_wind="0"/>
            <SpriteComponent image_file="data/img/seg.png"/>
            <SpriteComponent image_file="data/img/seg.png"/>
            <SpriteComponent image_file="data/img/seg.png"/>
          </Entity>)"},
        {"data/e/rope_surface.xml", R"(<Entity>
            <VerletPhysicsComponent num_points="3"/>
            <MoveToSurfaceOnCreateComponent type="VERLET_ROPE_ONE_JOINT" ray_count="6"/>
          </Entity>)"},
        {"data/e/boss.xml", R"(<Entity>
            <LimbBossComponent/>
            <SpriteComponent image_file="data/img/seg.png" z_index="1"/>
            <SpriteComponent image_file="data/img/limb.png" z_index="5"/>
            <Entity><IKLimbComponent/><SpriteComponent image_file="data/img/missing.png"/></Entity>
            <Entity>
              <IKLimbComponent/><IKLimbAttackerComponent/>
              <SpriteComponent image_file="data/img/limb.png" offset_x="1.5" offset_y="-0.5" z_index="2"/>
              <SpriteComponent image_file=""/>
              <SpriteComponent image_file="data/img/seg.png"/>
            </Entity>
            <Entity><_Transform position.x="4" position.y="7"/><VerletPhysicsComponent num_points="2"/></Entity>
            <Entity>
              <_Transform position.x="1" position.y="9"/>
              <InheritTransformComponent><Transform position.y="-2"/></InheritTransformComponent>
              <VerletPhysicsComponent num_points="2"/>
            </Entity>
            <Entity>
              <VerletPhysicsComponent/><WormComponent/><SpriteComponent image_file="data/img/seg.png"/>
            </Entity>
          </Entity>)"},
    };
}

// The table takes a raw pointer to the archive, so wak must stay declared before it: members are
// built in this order and destroyed in reverse.
struct SegmentedEntities : ::testing::Test {
    std::unique_ptr<Wak> wak = test::make_archive(segment_files());
    GpuEntityTable table{wak.get()};

    // A record ahead of the spawn, so that slots relative to the head are not slots from 0.
    SegmentedEntities() { table.ents.emplace_back(); }

    // Returns the head's slot in table.ents. The overrides go in as extra component definitions,
    // the way the world joint test adds its pins.
    int spawn(const std::string& file, double x, double y, std::vector<ComponentDef> overrides = {}) {
        return table.spawn_from_xml({file, x, y, std::move(overrides)}, false, false);
    }
};

TEST_F(SegmentedEntities, WormHeadCarriesNoSpriteAndTwentySegmentsKeepTheirOrder) {
    const int head = spawn("data/e/worm.xml", 10, 20);
    ASSERT_EQ(head, 1);
    // One record from the fixture, one head and 20 segments make 22.
    ASSERT_EQ(table.ents.size(), 22u);
    ASSERT_EQ(table.sprites.size(), 20u);
    EXPECT_EQ(table.sprite_index_of(head), -1);
    // At spawn the segments all stand on the head's position. ex19.z repeats the hitbox_radius of
    // 3, and ex19.w is the same head + 1 = 2 in each segment rather than rising with i.
    for (int i = 0; i < 20; ++i) {
        const EntityState& segment = table.ents[head + 1 + i];
        EXPECT_EQ(segment.st.x, 0);
        EXPECT_EQ(segment.st.w, ent_flag::not_self_moving);
        EXPECT_FLOAT_EQ(segment.a.x, 10);
        EXPECT_FLOAT_EQ(segment.a.y, 20);
        EXPECT_FLOAT_EQ(segment.ex19.z, 3);
        EXPECT_FLOAT_EQ(segment.ex19.w, head + 1);
        EXPECT_EQ(table.sprites[i].slot, head + 1 + i);
        EXPECT_FLOAT_EQ(table.sprites[i].z_index, i) << "segment sprites are not sorted";
    }
    // The count is asserted first because operator[] on the next lines would insert an empty entry
    // for a missing head.
    ASSERT_EQ(table.worm_segments.count(head), 1u);
    EXPECT_EQ(table.worm_segments[head].first, head + 1);
    EXPECT_EQ(table.worm_segments[head].count, 20);
    // The counter goes up once for the whole worm, not once per segment.
    EXPECT_EQ(table.spawned_with_sprites, 1);
}

TEST_F(SegmentedEntities, VerletPointCountIsClampedAndPointsHangAtRest) {
    const int long_head = spawn("data/e/rope_long.xml", 0, 0);
    // The file asks for 100 points and 40 are made. With the head that is 41 records after the
    // fixture's one, so the table ends at 42.
    EXPECT_FLOAT_EQ(table.ents[long_head].ex.x, 40);
    EXPECT_EQ(table.ents.size(), size_t(long_head) + 41);
    EXPECT_TRUE(table.sprites.empty());

    const int head = spawn("data/e/rope_short.xml", 10, 20);
    // num_points="1" is raised to 2, so the head is followed by exactly two points. ex.x holds the
    // count after clamping and ex.y the slot of the first point.
    ASSERT_EQ(table.ents.size(), size_t(head) + 3);
    const EntityState& h = table.ents[head];
    EXPECT_EQ(h.st.x, 0);
    EXPECT_FLOAT_EQ(h.ex.x, 2);
    EXPECT_FLOAT_EQ(h.ex.y, head + 1);
    EXPECT_FLOAT_EQ(h.ex.z, 3);
    EXPECT_FLOAT_EQ(h.ex.w, kVerletHeadMarker);
    EXPECT_FLOAT_EQ(h.mv.z, 1);
    EXPECT_FLOAT_EQ(h.mv.w, 0);
    EXPECT_FLOAT_EQ(h.ex4.x, 0) << "no surface, no pin";
    EXPECT_FLOAT_EQ(h.ex6.y, 0) << "no sky light installed";
    for (int i = 0; i < 2; ++i) {
        const EntityState& p = table.ents[head + 1 + i];
        EXPECT_FLOAT_EQ(p.a.x, 10);
        // Points hang downwards, one resting distance apart: with 3 they stand at y = 20 and y =
        // 23.
        EXPECT_FLOAT_EQ(p.a.y, 20 + 3 * i);
        // a.z and a.w must start equal to a.x and a.y; a difference between the two pairs would
        // mean the chain is not at rest.
        EXPECT_FLOAT_EQ(p.a.z, p.a.x);
        EXPECT_FLOAT_EQ(p.a.w, p.a.y);
        EXPECT_EQ(p.st.w, ent_flag::not_self_moving);
        EXPECT_FLOAT_EQ(p.hp.x, 0);
    }
    // Three sprites, two points: the head draws nothing and the third sprite is dropped.
    ASSERT_EQ(table.sprites.size(), 2u);
    EXPECT_EQ(table.sprites[0].slot, head + 1);
    EXPECT_EQ(table.sprites[1].slot, head + 2);
}

TEST_F(SegmentedEntities, WorldJointOverridesPinTheChainOverItsSurfaceAttachment) {
    // Only (5, 6) gives 0.5, so ex6.y reveals whether the light was sampled at that pin or
    // somewhere else.
    table.sky_light_at = [](double x, double y) { return x == 5 && y == 6 ? 0.5f : 0.25f; };
    auto joint = [](const char* index, const char* x, const char* y) {
        ComponentDef c;
        c.type = "VerletWorldJointComponent";
        c.attrs = {{"verlet_point_index", index}, {"world_position.x", x}, {"world_position.y", y}};
        return c;
    };
    struct Case {
        std::vector<ComponentDef> overrides;
        EntVec4 pins;
        float surface, mask, wind;
    };
    // A joint on point 0 fills the first pin and sets mask bit 1; a joint on point 1 or 2 fills
    // the second pin and sets bit 2. The last case gives 1 + 2 = 3 and lists its joints in
    // reverse, so their order does not matter. Any joint turns surface type 1 into 3, and the
    // light follows (5, 6) only when it is the first pin.
    const Case cases[] = {
        {{}, {0, 0, 0, 0}, 1, 0, 0.25f},
        {{joint("0", "5", "6")}, {5, 6, 0, 0}, 3, 1, 0.5f},
        {{joint("2", "5", "6")}, {0, 0, 5, 6}, 3, 2, 0.25f},
        {{joint("1", "7", "8"), joint("0", "5", "6")}, {5, 6, 7, 8}, 3, 3, 0.5f},
    };
    for (const Case& c : cases) {
        // The reference is taken anew for each case because a later spawn may grow table.ents and
        // move its records.
        const EntityState& h = table.ents[spawn("data/e/rope_surface.xml", 10, 20, c.overrides)];
        // The mask differs in each case, 0 to 3, so it names the failing one.
        SCOPED_TRACE(c.mask);
        EXPECT_FLOAT_EQ(h.ex2.x, c.pins.x);
        EXPECT_FLOAT_EQ(h.ex2.y, c.pins.y);
        EXPECT_FLOAT_EQ(h.ex2.z, c.pins.z);
        EXPECT_FLOAT_EQ(h.ex2.w, c.pins.w);
        EXPECT_FLOAT_EQ(h.ex4.x, c.surface);
        EXPECT_FLOAT_EQ(h.ex7.z, c.mask);
        EXPECT_FLOAT_EQ(h.ex6.y, c.wind);
        // The 64 stands nowhere in rope_surface.xml, so the table supplies it; ex6.x on the next
        // line is the file's ray_count.
        EXPECT_FLOAT_EQ(h.ex4.y, 64);
        EXPECT_FLOAT_EQ(h.ex6.x, 6);
    }

    test::SwitchGuard log(entity_switches().verlet_log, true);
    ::testing::internal::CaptureStdout();
    spawn("data/e/rope_surface.xml", 10, 20, {joint("0", "5", "6")});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "verlet data/e/rope_surface.xml at (10, 20) pins 1 (5,6) (0,0) surface type 3 wind 0.5000\n");
}

TEST_F(SegmentedEntities, LimbBossRecordsLimbsWithSpritesAndAnchorsOnlyVerletHeads) {
    test::SwitchGuard log(entity_switches().worm_log, true);
    ::testing::internal::CaptureStderr();
    // The half cells show where positions are kept and where they are rounded: the records keep
    // 10.5 while the sprites store 10.
    const int head = spawn("data/e/boss.xml", 10.5, 20.5);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "limb boss data/e/boss.xml: 5 children, 1 limbs\n  limb data/e/boss.xml#c1: 2 sprites\n");
    ASSERT_EQ(head, 1);

    // The child whose only sprite is missing adds nothing: the attacker's two records follow the boss.
    ASSERT_EQ(table.limbs[head].size(), 1u);
    const LimbDef& limb = table.limbs[head][0];
    // The key counts children from 0 in file order, including the one that yielded no limb, so the
    // attacker is #c1 although it is the first entry.
    EXPECT_EQ(limb.key, "data/e/boss.xml#c1");
    EXPECT_EQ(limb.first, head + 1);
    EXPECT_EQ(limb.count, 2);
    EXPECT_TRUE(limb.attacker);
    // Widths follow the order of the limb's sprites, limb.png then seg.png. The sprite with an
    // empty image_file between them adds neither a width nor a record.
    EXPECT_EQ(limb.widths, (std::vector<int>{5, 3}));
    for (int slot : {head + 1, head + 2}) {
        EXPECT_EQ(table.ents[slot].st.w, ent_flag::not_self_moving);
        EXPECT_FLOAT_EQ(table.ents[slot].ex7.y, 1);
        EXPECT_FLOAT_EQ(table.ents[slot].a.x, 10.5f);
    }

    // Limb sprites first, then the boss's own, highest z_index first.
    ASSERT_GE(table.sprites.size(), 4u);
    EXPECT_EQ(table.sprites[0].slot, head + 1);
    // Offsets are rounded down, not towards zero: 1.5 becomes 1 and -0.5 becomes -1.
    EXPECT_EQ(table.sprites[0].offset_x, 1);
    EXPECT_EQ(table.sprites[0].offset_y, -1);
    EXPECT_EQ(table.sprites[0].x, 10);
    EXPECT_FLOAT_EQ(table.sprites[0].z_index, 2);
    EXPECT_TRUE(table.sprites[0].path.empty());
    EXPECT_EQ(table.sprites[1].slot, head + 2);
    // This sprite has no z_index in the XML and comes out as 1.
    EXPECT_FLOAT_EQ(table.sprites[1].z_index, 1);
    EXPECT_EQ(table.sprites[2].slot, head);
    EXPECT_FLOAT_EQ(table.sprites[2].z_index, 5);
    EXPECT_FLOAT_EQ(table.sprites[3].z_index, 1);

    // Two verlet heads hang from the boss; the child that spawns as a worm is no anchor.
    const std::vector<VerletAnchor>& anchors = table.verlet_anchors[head];
    ASSERT_EQ(anchors.size(), 2u);
    // The boss is at 1 and its limb records at 2 and 3, so the first rope head is at 4. It takes
    // three records with its two points, which puts the second rope head at 7.
    EXPECT_EQ(anchors[0].slot, head + 3);
    EXPECT_FLOAT_EQ(anchors[0].x, 4);
    EXPECT_FLOAT_EQ(anchors[0].y, 7);
    EXPECT_EQ(anchors[1].slot, head + 6);
    EXPECT_FLOAT_EQ(anchors[1].x, 1);
    // The inherited Transform sets only y, so -2 replaces the 9 of _Transform while x stays 1.
    EXPECT_FLOAT_EQ(anchors[1].y, -2);
    for (const VerletAnchor& a : anchors) {
        EXPECT_FLOAT_EQ(table.ents[a.slot].ex4.x, 3);
        EXPECT_FLOAT_EQ(table.ents[a.slot].a.x, 10.5f + a.x);
        EXPECT_FLOAT_EQ(table.ents[a.slot].a.y, 20.5f + a.y);
    }
    // The last child has both a verlet and a worm component. It is recorded as a worm, at slot 10
    // right after the second rope.
    EXPECT_EQ(table.worm_segments.count(head + 9), 1u);
}

TEST_F(SegmentedEntities, PlacementPastTheCapacityAppendsNothing) {
    for (const char* file : {"data/e/worm.xml", "data/e/rope_long.xml", "data/e/boss.xml"}) {
        GpuEntityTable t{wak.get()};
        // Two slots are fewer than any of the three files needs. The spawn must be refused as a
        // whole, since a head without its segments would leave slot ranges pointing past the end.
        t.capacity.slots = 2;
        EXPECT_EQ(t.spawn_from_xml({file, 0, 0, {}}, false, false), -1) << file;
        EXPECT_TRUE(t.ents.empty()) << file;
        EXPECT_TRUE(t.sprites.empty()) << file;
        // The size is the same for the rope, which names no image, as for the worm and boss, which
        // do, so a refused spawn adds no image to the atlas.
        EXPECT_EQ(t.atlas.size(), 1u) << file;
        EXPECT_TRUE(t.worm_segments.empty() && t.limbs.empty() && t.verlet_anchors.empty()) << file;
        EXPECT_EQ(t.capacity_refusals, 1) << file;
        EXPECT_EQ(t.spawned_with_sprites, 0) << file;
    }
}

}  // namespace
}  // namespace kr

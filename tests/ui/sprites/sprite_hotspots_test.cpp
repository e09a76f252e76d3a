// The sprite hotspots: a hotspot's pixel found per frame in the hotspot
// picture (exact colour first, else the nearest visible colour under 193),
// the frames' layout, the cache that keeps failures, and an entity's tagged
// hotspot in world pixels, mirrored with its facing.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/material_table.h"
#include "entities/entity_state.h"
#include "entities/entity_test_support.h"
#include "spells/particle_emitters.h"
#include "ui/sprite_hotspots.h"

namespace kr::test {
namespace {

// Checks where a named hotspot lies, first per animation frame and then in the world. marks_png
// draws a tiny picture whose pixels set up the matching cases, the sprite XML cuts it into frames
// in different ways, and HotspotFixture reads both through a SpriteHotspots cache. EntityFixture
// adds an entity with a HotspotComponent and a hand-filled slot record; entity_hotspot_position
// then joins the frame's pixel, the sprite's origin, the component's offset and the slot's
// position. The last test follows that position into a particle request.
constexpr uint32_t kBlank = 0x00000000u, kBody = 0xff404040u;

// The hotspot colour 0x10c020 marks frame 0 at (1, 0) only with alpha 0, beside a visible pixel one red lower
// and one green and blue higher at (0, 1); frame 1 holds only colours 193 or more away; frame 2 the exact colour
// at (2, 1). Frames are 3 x 2 in one row of a 9 x 2 picture.
std::string marks_png() {
    // Nine pixels make a row, so index 9 + x is the second row. The body colour is 48, 128 and 32
    // off the hotspot colour in red, green and blue, which is too far to count, so body pixels
    // alone give no hotspot.
    std::vector<uint32_t> p(18, kBody);
    p[1] = 0x0010c020u;       // frame 0, (1, 0): the colour, invisible
    p[9 + 0] = 0xff0fc121u;   // frame 0, (0, 1): distance 3
    // The flipped bits turn red 0x10 into 0xef, 223 away on its own, and blue 0x20 into 0x60. Both
    // rows are filled, so no pixel of frame 1 can match.
    for (int x = 3; x < 6; ++x) p[x] = p[9 + x] = 0xff10c020u ^ 0x00ff0000u ^ 0x00000040u;  // far away
    p[9 + 8] = 0xff10c020u;   // frame 2, (2, 1)
    return png_file(9, 2, p);
}

std::string sprite_xml(const std::string& animations, const std::string& extra = "") {
    // The name hand appears twice, and the positions expected below follow the later colour, not
    // the black one. The offsets of 1 are the sprite's origin, which is subtracted from a pixel's
    // place in its frame.
    return R"(<Sprite filename="data/s.png" hotspots_filename="data/s_hot.png" offset_x="1" offset_y="1" )"
           R"(default_animation="stand" )" + extra + R"(><Hotspot name="hand" color="ff000000"/>)"
           R"(<Hotspot name="hand" color="ff10c020"/>)" + animations + "</Sprite>";
}

std::map<std::string, std::string> hotspot_files() {
    return {
        {"data/s_hot.png", marks_png()},
        {"data/s.xml",
         sprite_xml(R"(<RectAnimation name="stand" frame_count="3" frame_width="3" frame_height="2"/>)"
                    R"(<RectAnimation name="walk" pos_x="3" frame_count="1" frame_width="3" frame_height="2"/>)"
                    R"(<RectAnimation name="flat" frame_count="3" frame_width="3" frame_height="0"/>)"
                    R"(<RectAnimation name="left" pos_x="-1" frame_count="1" frame_width="3" frame_height="2"/>)"
                    R"(<RectAnimation name="rows" frame_count="8" frame_width="1" frame_height="1" frames_per_row="3"/>)"
                    R"(<RectAnimation name="many" frame_count="80" frame_width="1" frame_height="1" frame_wait="0.25"/>)")},
        {"data/row.xml",
         sprite_xml(R"(<RectAnimation name="stand" pos_x="1" frame_count="8" frame_width="1" frame_height="2"/>)")},
        {"data/nohot.xml", "<Sprite filename=\"data/s.png\"><Hotspot name=\"hand\" color=\"10c020\"/>"
                           "<RectAnimation frame_count=\"1\" frame_width=\"3\" frame_height=\"2\"/></Sprite>"},
        {"data/other.xml", "<Other/>"},
    };
}

struct HotspotFixture {
    // The archive has to exist before hotspots takes its pointer. The order of the two members
    // below decides that, not the order of this list.
    HotspotFixture() : wak(make_archive(hotspot_files())), hotspots(wak.get()) {}
    std::unique_ptr<Wak> wak;
    SpriteHotspots hotspots;
};

using Positions = std::vector<std::pair<int32_t, int32_t>>;

TEST(SpriteHotspots, EachFrameFindsTheExactColourElseTheNearestVisibleOne) {
    HotspotFixture f;
    // An empty animation name takes the sprite's default_animation, stand. The reference is read
    // again after further tracks are made, so the cache must not move its entries as it grows.
    const HotspotTrack& t = f.hotspots.track("data/s.xml", "", "hand");
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.positions, (Positions{{0, 1}, {-1, -1}, {2, 1}})) << "alpha 0 loses; distance 193 is none";
    EXPECT_EQ(t.frame_wait, 6);
    EXPECT_FLOAT_EQ(t.offset_x, 1);
    // Frames of height 0 hold no pixels, yet each still gets its (-1, -1) entry, so the list can
    // be indexed by frame.
    EXPECT_EQ(f.hotspots.track("data/s.xml", "flat", "hand").positions, (Positions{{-1, -1}, {-1, -1}, {-1, -1}}));
    // This frame covers picture columns -1 to 1. The near colour in column 0, row 1 therefore lies
    // at x = 0 - (-1) = 1 within the frame.
    EXPECT_EQ(f.hotspots.track("data/s.xml", "left", "hand").positions, (Positions{{1, 1}})) << "only inside the picture";
    EXPECT_EQ(f.hotspots.track("data/s.xml", "no_such", "hand").positions, t.positions) << "the first RectAnimation";
}

TEST(SpriteHotspots, FramesLieInRowsAndAtMost64AreKept) {
    HotspotFixture f;
    const HotspotTrack& row = f.hotspots.track("data/row.xml", "stand", "hand");
    ASSERT_EQ(row.positions.size(), 8u);
    EXPECT_EQ(row.positions[0], (std::pair<int32_t, int32_t>{-1, -1})) << "column 1 holds the colour only invisibly";
    // Positions count from the frame's corner, not the picture's: column 1 + 7 = 8 becomes x 0,
    // and the second row becomes y 1.
    EXPECT_EQ(row.positions[7], (std::pair<int32_t, int32_t>{0, 1})) << "frame 7 is column 8 of the one row";
    const HotspotTrack& rows = f.hotspots.track("data/s.xml", "rows", "hand");
    ASSERT_EQ(rows.positions.size(), 8u);
    EXPECT_EQ(rows.positions[3], (std::pair<int32_t, int32_t>{0, 0})) << "frame 3 starts the second row: (0, 1) is the near colour";
    const HotspotTrack& many = f.hotspots.track("data/s.xml", "many", "hand");
    // The count is cut from 80 together with the list, so a frame taken modulo frame_count stays
    // inside positions.
    EXPECT_EQ(many.frame_count, 64);
    EXPECT_EQ(many.positions.size(), 64u);
    EXPECT_EQ(many.frame_wait, 15);
}

TEST(SpriteHotspots, FailuresAreKeptAndNotReadAgain) {
    HotspotFixture f;
    // Three ways to fail: no hotspot picture is named, the root is not a Sprite, and there is no
    // file at all.
    for (const char* file : {"data/nohot.xml", "data/other.xml", "data/missing.xml"})
        EXPECT_FALSE(f.hotspots.track(file, "", "hand").ok) << file;
    EXPECT_FALSE(f.hotspots.track("data/s.xml", "", "foot").ok) << "no such hotspot";
    const std::string good = sprite_xml(R"(<RectAnimation frame_count="1" frame_width="3" frame_height="2"/>)");
    // From here on the file is good, so a failure under the old key can only be the kept result.
    f.wak->set_override("data/missing.xml", std::vector<uint8_t>(good.begin(), good.end()));
    EXPECT_FALSE(f.hotspots.track("data/missing.xml", "", "hand").ok);
    // The animation name is part of the key. The file has no x, so its first RectAnimation is
    // used, and that is enough for ok.
    EXPECT_TRUE(f.hotspots.track("data/missing.xml", "x", "hand").ok) << "another key reads the file";
}

// An entity on a slot of the read-back, with a hand HotspotComponent and sprites.
struct EntityFixture : HotspotFixture {
    EntityFixture() {
        // Sized before its address is taken: growing the vector later could move the records and
        // leave reads.entities dangling.
        records.resize(4);
        reads.entities = reinterpret_cast<const uint8_t*>(records.data());
        reads.entity_slots = uint32_t(records.size());
        entity = world.create_entity("");
        world.find_entity(entity)->gpu_slot = 2;
        // The slot's position differs from the transform (10, 20) set below, so a result tells
        // which of the two was used.
        records[2].a.x = 100;
        records[2].a.y = 50;
        world.add_component(entity, "HotspotComponent",
                            {{"offset.x", "3"}, {"offset.y", "-1"}, {"sprite_hotspot_name", "hand"}});
        world.set_transform(entity, 10, 20, 0, 1, 1);
    }
    // Passes reads as it stands at each call, so a test can change the records or drop the
    // read-back between calls.
    bool at(int tick, double& x, double& y, const std::string& tag = "") {
        return entity_hotspot_position(hotspots, world, {reads, tick}, entity, tag, x, y);
    }
    EntityRuntime world{nullptr, nullptr};
    std::vector<EntityState> records;
    ReadBacks reads;
    int entity = 0;
};

TEST(SpriteHotspots, AnEntitysHotspotFollowsItsFrameAndFacing) {
    EntityFixture f;
    double x = 0, y = 0;
    EXPECT_FALSE(f.at(0, x, y, "hand")) << "the component carries no tag yet";
    // The fixture adds the HotspotComponent before any sprite, so it is the one at the front.
    const int tagged = f.world.find_entity(f.entity)->components.front();
    f.world.find_component(tagged)->tags.insert("hand");
    ASSERT_TRUE(f.at(0, x, y, "hand"));
    EXPECT_DOUBLE_EQ(x, 103);
    EXPECT_DOUBLE_EQ(y, 49) << "without a sprite, the offset from the slot's position";

    f.world.add_component(f.entity, "SpriteComponent", {{"image_file", "data/s.png"}});
    // The s.png sprite above has no animation file and is passed over. An offset_x of 0 leaves the
    // file's own origin of 1 in force.
    const int sprite = f.world.add_component(f.entity, "SpriteComponent", {{"image_file", "data/s.xml"}, {"offset_x", "0"}});
    // Frame (tick / 6 + slot 2) mod 3: tick 0 is frame 2, the pixel (2, 1); the sprite's origin (1, 1).
    ASSERT_TRUE(f.at(0, x, y, "hand"));
    EXPECT_DOUBLE_EQ(x, (2 - 1 + 3) + 100.0);
    EXPECT_DOUBLE_EQ(y, 1 - 1 + 50 - 1.0);
    // Mirrored, with the pixel 5 right of the component's own origin: base x - 8.
    f.records[2].st.y = -1;
    // A nonzero offset replaces the file's origin and is not added to it: 2 - (-3) + 3 = 8. Adding
    // would make the origin -2 and the distance 7.
    f.world.find_component(sprite)->fields["offset_x"] = "-3";
    ASSERT_TRUE(f.at(0, x, y, "hand"));
    EXPECT_DOUBLE_EQ(x, 100 - 8.0);
    // Walking shows "walk", whose one frame holds no hotspot colour under 193: the offset alone.
    f.records[2].a.z = 1;
    f.records[2].st.x = int32_t(EntityKind::walker);
    ASSERT_TRUE(f.at(6, x, y, "hand"));
    EXPECT_DOUBLE_EQ(x, 100 - 3.0);
    // A later sprite without "walk" falls back to its first animation: frame (30 / 6 + 2) mod 8 = 7, (0, 1).
    f.world.add_component(f.entity, "SpriteComponent", {{"image_file", "data/row.xml"}});
    // The s.xml sprite comes first, but its walk frame has no pixel, so the search goes on to this
    // one. 0 - 1 + 3 = 2, mirrored to 98.
    ASSERT_TRUE(f.at(30, x, y, "hand"));
    EXPECT_DOUBLE_EQ(x, 100 - (0 - 1 + 3.0)) << "the next component";
    // No read-back: the transform, facing right, standing, frame 0 (the pixel (0, 1)).
    f.reads.entities = nullptr;
    ASSERT_TRUE(f.at(0, x, y, "hand"));
    // Without a record the slot number no longer shifts the frame: tick 0 gave frame 2 before and
    // gives frame 0 now. The origin of -3 still holds, so the sum is 16.
    EXPECT_DOUBLE_EQ(x, 0 + 3 + 3 + 10.0);
    EXPECT_DOUBLE_EQ(y, 1 - 1 + 20 - 1.0);
    EXPECT_FALSE(entity_hotspot_position(f.hotspots, f.world, {}, 12345, "hand", x, y));
}

TEST(SpriteHotspots, AnEmitterWithAParentHotspotTagStartsAtTheHotspot) {
    EntityFixture f;
    f.world.find_component(f.world.find_entity(f.entity)->components.front())->tags.insert("hand");
    f.world.add_component(f.entity, "SpriteComponent", {{"image_file", "data/s.xml"}});
    MaterialTable materials;
    materials.load(R"(<Materials><CellData name="air" wang_color="ff000000" />)"
                   R"(<CellData name="water" cell_type="liquid" wang_color="ff2f5bd8"/></Materials>)");
    const int emitter = f.world.create_entity("");
    f.world.add_child(f.entity, emitter);
    f.world.add_component(emitter, "InheritTransformComponent", {{"parent_hotspot_tag", "hand"}});
    // With an interval of 0 and a count_min of 1, the single update below is enough to emit one
    // particle.
    f.world.add_component(emitter, "ParticleEmitterComponent",
                          {{"emitted_material_name", "water"}, {"emit_cosmetic_particles", "1"}, {"count_min", "1"},
                           {"emission_interval_min_frames", "0"}});
    auto list = std::make_unique<ParticleRequests>();
    std::mt19937 rng{1};
    EmitterImageCache images;
    EmitterTargets t{.world = &f.world, .materials = &materials, .list = list.get(), .rng = &rng, .images = &images};
    // The tick is fixed at 0, so the entity on slot 2 shows frame 2 with its pixel at (2, 1).
    t.hotspot_position = [&f](int entity, const std::string& tag, double& x, double& y) {
        return entity_hotspot_position(f.hotspots, f.world, {f.reads, 0}, entity, tag, x, y);
    };
    update_particle_emitter(t, f.entity, emitter, false);
    ASSERT_EQ(list->count, 1u);
    // The emitter is given no transform of its own here, so 104 and 49 come from the parent's
    // hotspot.
    EXPECT_FLOAT_EQ(list->requests[0].x, 2 - 1 + 3 + 100.0f);
    EXPECT_FLOAT_EQ(list->requests[0].y, 49.0f);
}

}  // namespace
}  // namespace kr::test

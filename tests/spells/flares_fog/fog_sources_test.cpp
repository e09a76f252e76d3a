// Fog sources: the fog-hole and fog-radius tables in matTables, the fog-hole
// images, and the script-error lines.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "data/material_gpu.h"
#include "entities/entity_test_support.h"
#include "spells/frame/fog_sources.h"
#include "spells/sprite_cache.h"

namespace kr {
namespace {

// Table offsets are computed from the number of materials, so the tests and the world they hand
// over must use the same value.
constexpr size_t kMaterials = 7;

// Collects the table uploads by word offset, so a test can look up a table where the layout places
// it. A second upload to the same offset replaces the first.
struct FogFixture {
    std::unique_ptr<Wak> wak = test::make_archive({
        {"data/fx/hole.png",
         test::png_file(3, 2, {0xFF000000u, 0x80000000u, 0x01000000u, 0, 0x20000000u, 0x40000000u})},
        {"data/fx/wide.png", test::png_file(40, 20, std::vector<uint32_t>(800, 0xFF000000u))},
        {"data/entities/fx/big.xml", R"(<Entity><_Transform scale.x="1.5" scale.y="0.5"/></Entity>)"},
    });
    EntityRuntime world{wak.get(), nullptr};
    SpriteCache sprites{*wak};
    FogSourceState state;
    std::map<size_t, std::vector<uint32_t>> words;  // the last write at each word offset

    // Entities are stamped with the world's frame when created. Births at 100, seen from the
    // default frame 130, give an age of 30.
    FogFixture() { world.set_frame(100); }
    FogSourceWorld fog(int frame = 130) {
        return {world,
                &sprites,
                frame,
                -200,
                -100,
                [this](size_t word, const void* bytes, uint64_t length) {
                    std::vector<uint32_t>& w = words[word];
                    // The length is in bytes and the table in 32-bit words; the vector must have
                    // its new size before the copy.
                    w.resize(length / 4);
                    std::memcpy(w.data(), bytes, length);
                },
                kMaterials};
    }
    int hole_at(double x, double y, std::map<std::string, std::string> sprite = {}) {
        const int e = world.create_entity("hole");
        world.find_entity(e)->x = x;
        world.find_entity(e)->y = y;
        sprite.emplace("fog_of_war_hole", "1");
        world.add_component(e, "SpriteComponent", sprite);
        return e;
    }
    // Reinterprets the stored words as floats bit by bit. It throws if nothing was written at that
    // offset, so a missing upload fails the test.
    std::vector<float> table(size_t word) {
        std::vector<float> out(words.at(word).size());
        std::memcpy(out.data(), words.at(word).data(), out.size() * 4);
        return out;
    }
};

// The view starts at x -200, so the hole at -215 is 15 cells outside and still reaches in, while
// the one at -250 does not. With the 64 from the loop that makes 65 in view. The table is a count
// followed by six floats per hole: x, y, scale, alpha, image and age.
TEST(FogSources, HolesInViewAreListedUpTo64) {
    FogFixture f;
    f.hole_at(-250, 0);  // 17 cells of radius never reach the view from 50 cells left of it
    f.hole_at(-215, 10, {{"image_file", "data/fx/hole.png"}, {"alpha", "0.5"}});
    for (int i = 1; i < 65; ++i) f.hole_at(i * 10, 20);
    write_fog_sources(f.state, f.fog());
    const std::vector<float> t = f.table(MatTablesLayout{kMaterials}.fog_holes());
    ASSERT_EQ(t.size(), 1u + 64 * 6);
    EXPECT_EQ(t[0], 64.0f);
    EXPECT_EQ(std::vector<float>(t.begin() + 1, t.begin() + 7), (std::vector<float>{-215, 10, 1, 0.5f, 0, 30}));
    EXPECT_EQ(t[1 + 63 * 6], 630.0f);  // the 65th hole in view, at 640, is dropped
    const std::vector<float> radii = f.table(MatTablesLayout{kMaterials}.fog_radii());
    // Without any radius entity the table is still written, as a lone count of 0, so that no old
    // entries stay valid.
    EXPECT_EQ(radii, (std::vector<float>{0}));
}

TEST(FogSources, AHoleTakesItsFirstEnabledSpriteAndItsScale) {
    FogFixture f;
    // The first sprite is disabled, so its alpha of 0.1 must not be used; the hole takes the
    // second one.
    const int e = f.hole_at(0, 0, {{"_enabled", "0"}, {"alpha", "0.1"}});
    f.world.add_component(e, "SpriteComponent", {{"fog_of_war_hole", "1"}, {"alpha", ""}});
    const int big = f.hole_at(5, 0, {{"has_special_scale", "1"}, {"special_scale_x", ""}});
    f.world.find_entity(big)->filename = "data/entities/fx/big.xml";
    f.hole_at(6, 0, {{"has_special_scale", "1"}, {"special_scale_x", "2.5"}});
    // The frame moves on after the first three holes exist, so these keep their birth at 100.
    f.world.set_frame(200);
    f.hole_at(7, 0);  // born after the frame: age 0
    const std::vector<FogHole> holes = collect_fog_holes(f.state, f.fog());
    ASSERT_EQ(holes.size(), 4u);
    EXPECT_EQ(holes[0].alpha, 1.0f);
    EXPECT_EQ(holes[0].image, -1.0f);
    // This equals scale.x of big.xml, not the 0.5 of scale.y; the next hole uses the 2.5 of its
    // own sprite.
    EXPECT_EQ(holes[1].scale, 1.5f);
    EXPECT_EQ(holes[2].scale, 2.5f);
    EXPECT_EQ(holes[0].age, 30.0f);
    // The plain difference would be 130 - 200 = -70, so the age is held at 0.
    EXPECT_EQ(holes[3].age, 0.0f);
}

// A picture gets an index on first use and keeps it, so asking again returns 0 and not 1. The wide
// picture is refused for its width of 40 although its height of 20 would fit, and a refusal uses
// up no index.
TEST(FogSources, HoleImagesUpToEightOf33By33) {
    FogFixture f;
    const FogSourceWorld w = f.fog();
    EXPECT_EQ(fog_hole_image(f.state, w, "data/fx/wide.png"), -1);
    EXPECT_EQ(fog_hole_image(f.state, w, "data/fx/missing.png"), -1);
    EXPECT_EQ(fog_hole_image(f.state, w, "data/fx/hole.png"), 0);
    EXPECT_EQ(fog_hole_image(f.state, w, "data/fx/hole.png"), 0);
    EXPECT_EQ(fog_hole_image(f.state, w, "data/fx/wide.png"), -1);  // refused for good
    const size_t at = MatTablesLayout{kMaterials}.fog_hole_images();
    // Refused and missing pictures upload nothing, so the one entry belongs to hole.png.
    ASSERT_EQ(f.words.size(), 1u);
    const std::vector<uint32_t>& image = f.words.at(at);
    ASSERT_EQ(image.size(), 3272u);
    float head[4];
    std::memcpy(head, image.data(), sizeof head);
    EXPECT_EQ(head[0], 3.0f);
    EXPECT_EQ(head[1], 2.0f);
    EXPECT_EQ(image[4], 1u | 6u << 8);
    // Just the alpha byte of each pixel is kept: 0xFF, 0x80 and 0x01 become 255, 128 and 1. The
    // pixels start after five words, and rows are 33 words apart whatever the picture's width, so
    // the second row starts at word 38.
    EXPECT_EQ(std::vector<uint32_t>(image.begin() + 5, image.begin() + 8), (std::vector<uint32_t>{255, 128, 1}));
    EXPECT_EQ(std::vector<uint32_t>(image.begin() + 5 + 33, image.begin() + 5 + 36),
              (std::vector<uint32_t>{0, 32, 64}));

    // The eighth image is the last one made.
    FogSourceState seven;
    // A new state does not know the picture yet, so it makes a new image at index 7, which lies
    // seven blocks of 3272 words further on. With 8 made, there is no room left.
    seven.images_made = 7;
    EXPECT_EQ(fog_hole_image(seven, w, "data/fx/hole.png"), 7);
    EXPECT_EQ(f.words.count(at + 7 * 3272), 1u);
    FogSourceState eight;
    eight.images_made = 8;
    EXPECT_EQ(fog_hole_image(eight, w, "data/fx/hole.png"), -1);
}

TEST(FogSources, RadiiOfOtherAliveEntitiesUpTo16) {
    FogFixture f;
    auto radius = [&f](double x, std::map<std::string, std::string> fields) {
        const int e = f.world.create_entity("light");
        f.world.find_entity(e)->x = x;
        f.world.add_component(e, "FogOfWarRadiusComponent", fields);
        return e;
    };
    // The player, the killed entity and the one whose single component is disabled must all be
    // missing from the list.
    f.world.set_player(radius(1, {{"radius", "99"}}));
    f.world.kill_entity(radius(2, {{"radius", "99"}}));
    radius(3, {{"radius", "99"}, {"_enabled", "0"}});
    // The disabled component with radius 40 is passed over for the enabled one added next.
    const int two = radius(4, {{"radius", "40"}, {"_enabled", "0"}});
    f.world.add_component(two, "FogOfWarRadiusComponent", {{"radius", ""}});
    for (int i = 0; i < 20; ++i) radius(10 + i, {{"radius", "8"}});
    const std::vector<FogRadius> radii = collect_fog_radii(f.fog());
    ASSERT_EQ(radii.size(), 16u);
    EXPECT_EQ(radii[0].x, 4.0f);
    EXPECT_EQ(radii[0].radius, 256.0f);
    EXPECT_EQ(radii[1].x, 10.0f);
    // The light at 4 takes the first entry and leaves 15 for the row starting at 10, so the last
    // kept is at 10 + 14 = 24 and five are dropped.
    EXPECT_EQ(radii[15].x, 24.0f);
}

// With the log off, the errors stay in the list and nothing is lost. With it on, each is printed
// with the frame number, cut to 300 characters, and the list is emptied so that no error is
// printed twice.
TEST(FogSources, ScriptErrorsArePrintedAndClearedUnderTheScriptLog) {
    FogFixture f;
    f.world.script_errors = {"a.lua: boom", std::string(400, 'x')};
    print_script_errors(f.world, 7, false);
    EXPECT_EQ(f.world.script_errors.size(), 2u);
    testing::internal::CaptureStdout();
    print_script_errors(f.world, 7, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "frame 7: script error: a.lua: boom\nframe 7: script error: " + std::string(300, 'x') + "\n");
    EXPECT_TRUE(f.world.script_errors.empty());
}

}  // namespace
}  // namespace kr

// Explosion flares: a queued effect entity's additive sprite becomes a record
// of the flare ring, which wraps after 256 flares.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "entities/entity_test_support.h"
#include "spells/frame/explosion_flares.h"
#include "spells/sprite_cache.h"

namespace kr {
namespace {

// Builds an archive with one picture and one entity definition, and keeps every record the flare
// code writes together with its byte offset. The archive is declared first because world and
// sprites are constructed from it, and members are initialised in declaration order.
struct FlareFixture {
    // A 4 x 2 flash: two opaque green pixels, two half-transparent red ones, four empty white ones.
    std::unique_ptr<Wak> wak = test::make_archive({
        {"data/fx/flash.png", test::png_file(4, 2,
                                             {0xFF00FF00u, 0xFF00FF00u, 0x80FF0000u, 0x80FF0000u, 0x00FFFFFFu,
                                              0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu})},
        {"data/entities/fx/flash.xml", R"(<Entity><_Transform scale.x="2" scale.y="3"/></Entity>)"},
    });
    EntityRuntime world{wak.get(), nullptr};
    SpriteCache sprites{*wak};
    ExplosionFlareState state;
    std::vector<std::pair<uint64_t, FlareRecord>> writes;

    // The writer accepts one whole record per call and copies it, since the bytes need not outlive
    // the call. It captures the fixture, which must outlive the returned world.
    ExplosionFlareWorld flares() {
        return {world, &sprites, [this](uint64_t offset, const void* bytes, uint64_t length) {
                    ASSERT_EQ(length, sizeof(FlareRecord));
                    FlareRecord r;
                    std::memcpy(&r, bytes, sizeof r);
                    writes.emplace_back(offset, r);
                }};
    }
    // Makes the effect entity but does not queue it. Values passed by the test win over the
    // defaults, because emplace does not replace existing keys.
    int flash(std::map<std::string, std::string> sprite = {}) {
        const int e = world.create_entity("flash");
        EntityRecord* r = world.find_entity(e);
        r->filename = "data/entities/fx/flash.xml";
        r->x = 40.5;
        r->y = -12;
        sprite.emplace("additive", "1");
        sprite.emplace("image_file", "data/fx/flash.png");
        // This plain sprite comes before the additive one, so code that simply took the first
        // sprite would pick the wrong alpha and make no flare.
        world.add_component(e, "SpriteComponent", {{"image_file", "data/fx/flash.png"}, {"alpha", "0.25"}});
        world.add_component(e, "SpriteComponent", sprite);
        return e;
    }
};

// The additive sprite is disabled here and still gives a flare. The radius is half the picture's
// width times the larger scale, 0.5 * 4 * 3 = 6, and the queue is empty afterwards.
TEST(ExplosionFlares, AFlareTakesItsSpritesColourSizeAndLifetime) {
    FlareFixture f;
    std::vector<int> queue{f.flash({{"alpha", "0.5"}, {"_enabled", "0"}})};
    write_explosion_flares(f.state, f.flares(), queue);
    EXPECT_TRUE(queue.empty());
    ASSERT_EQ(f.writes.size(), 1u);
    EXPECT_EQ(f.writes[0].first, 0x3c0010u);
    const FlareRecord& r = f.writes[0].second;
    EXPECT_EQ(r.x, 40.5f);
    EXPECT_EQ(r.y, -12.0f);
    EXPECT_EQ(r.radius, 0.5f * 4 * 3);  // the larger definition scale
    EXPECT_EQ(r.intensity, 1.5f);
    EXPECT_EQ(r.sprite, -1);
    EXPECT_EQ(r.age, 0);
    EXPECT_EQ(r.lifetime, 6);  // one frame of 6 ticks
    // Alpha-weighted: green 2 x 1 and red 2 x 128/255 over a weight of 2 + 256/255.
    const double weight = 2 + 256.0 / 255;
    // The weight is about 3.004, which gives red 85 and green 170, so the packed colour is
    // 0x55AA00. The white pixels have alpha 0 and must not brighten it; a plain average over all
    // eight would.
    const uint32_t red = uint32_t(std::lround(256.0 / 255 / weight * 255)),
                   green = uint32_t(std::lround(2 / weight * 255));
    EXPECT_EQ(r.colour, red << 16 | green << 8);
    EXPECT_EQ(f.state.counter, 1u);
}

// Each case breaks one condition on an entity that would otherwise flare. Nothing may be written,
// yet the entry must leave the queue, or it would be tried again on later calls.
TEST(ExplosionFlares, OnlyAnAliveSlotlessEntityWithAnAdditivePictureFlares) {
    struct Case {
        const char* name;
        std::function<void(FlareFixture&, int)> change;
    };
    const std::vector<Case> cases = {
        {"no additive sprite",
         [](FlareFixture& f, int e) {
             for (int id : f.world.get_components(e, "SpriteComponent", "", true))
                 f.world.find_component(id)->fields["additive"] = "0";
         }},
        {"GPU slot", [](FlareFixture& f, int e) { f.world.find_entity(e)->gpu_slot = 4; }},
        {"dead", [](FlareFixture& f, int e) { f.world.find_entity(e)->alive = false; }},
        {"gone", [](FlareFixture& f, int e) { f.world.entities.erase(e); }},
    };
    for (const Case& c : cases) {
        FlareFixture f;
        const int e = f.flash();
        c.change(f, e);
        std::vector<int> queue{e};
        write_explosion_flares(f.state, f.flares(), queue);
        EXPECT_TRUE(f.writes.empty()) << c.name;
        EXPECT_TRUE(queue.empty()) << c.name;
    }
    FlareFixture f;  // a missing picture, and no sprite cache
    // The entity without a picture is first in the queue, so the single write shows that the loop
    // skips it and goes on to the next.
    std::vector<int> queue{f.flash({{"image_file", "data/fx/none.png"}}), f.flash()};
    write_explosion_flares(f.state, f.flares(), queue);
    EXPECT_EQ(f.writes.size(), 1u);
    ExplosionFlareWorld without = f.flares();
    // A null sprite cache means no picture can be read: the queue is emptied and the count of
    // writes stays at 1.
    without.sprites = nullptr;
    queue = {f.flash()};
    write_explosion_flares(f.state, without, queue);
    EXPECT_EQ(f.writes.size(), 1u);
    EXPECT_TRUE(queue.empty());
}

TEST(ExplosionFlares, The257thFlareReusesTheFirstIndex) {
    FlareFixture f;
    // One entity is queued 257 times, and each entry makes a flare, as the queue is not searched
    // for duplicates.
    std::vector<int> queue(257, f.flash());
    write_explosion_flares(f.state, f.flares(), queue);
    ASSERT_EQ(f.writes.size(), 257u);
    EXPECT_EQ(f.writes[255].first, 0x3c0010u + 255 * 48);
    EXPECT_EQ(f.writes[256].first, 0x3c0010u);
    // The ring's last record starts at 0x3c0010 + 255 * 48 = 3944416 and ends at 3944464, just
    // where the next region begins. A larger ring or record would run into it.
    EXPECT_LT(f.writes[255].first, 3944464u);  // never into the sprite particles' half
}

}  // namespace
}  // namespace kr

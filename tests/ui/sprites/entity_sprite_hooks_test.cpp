// The entity world's picture services: PNG sizes from the header, each path
// read once; an item's sprite re-skinned from its SpriteComponent and sent to
// the GPU when its picture changes; and the sprite entity that lives a given
// number of frames.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "behaviours/entity_slot_uploads.h"
#include "behaviours/gpu_mirror.h"
#include "behaviours/gpu_slots_fixture.h"
#include "entities/entity_test_support.h"
#include "entities/sprite_frames.h"
#include "ui/entity_sprite_hooks.h"
#include "ui/ui_image.h"

namespace kr::test {
namespace {

// A PNG signature and IHDR of the given size, cut to `bytes` bytes (at most 33).
std::string png_head(uint32_t width, uint32_t height, size_t bytes) {
    // The length is passed because the text holds zero bytes, at which a plain C string would end.
    // The 16 bytes are the 8-byte signature, the chunk length 13 and the chunk name.
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores numbers with the high byte first, so the width fills bytes 16 to 19 and the
    // height bytes 20 to 23.
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) s.push_back(char(v >> shift & 0xFF));
    // Five bytes end the IHDR data, bit depth 8 and colour type 6 among them, and four zero bytes
    // stand in the checksum's place: 16 + 8 + 9 = 33.
    s += std::string("\x08\x06\0\0\0\0\0\0\0", 9);
    return s.substr(0, bytes);
}

TEST(EntitySpriteHooks, PictureSizesComeFromTheHeaderOncePerPath) {
    // The pictures are refused for different reasons: a width of 0, a height that lacks its last
    // byte, a width too large for a signed 32-bit int, and a file that ends right after a readable
    // 3 x 4 size.
    const std::unique_ptr<Wak> wak = make_archive({{"zero.png", png_head(0, 4, 24)},
                                                   {"short.png", png_head(3, 4, 23)},
                                                   {"huge.png", png_head(0x80000000u, 4, 33)},
                                                   {"cut.png", png_head(3, 4, 24)},
                                                   {"ok.png", png_file(3, 4, std::vector<uint32_t>(12, 0xff000000u))}});
    PngSizeCache cache;
    int w = -1, h = -1;
    for (const char* path : {"zero.png", "short.png", "huge.png", "cut.png", "missing.png"}) {
        EXPECT_FALSE(png_image_size(cache, *wak, path, w, h)) << path;
        // A refusal is stored as 0 x 0, which is how a later request knows not to read the file
        // again.
        EXPECT_EQ(cache.sizes.at(path), (std::pair<int, int>{0, 0})) << path;
    }
    EXPECT_EQ(w, -1) << "a refused picture leaves the sizes alone";
    ASSERT_TRUE(png_image_size(cache, *wak, "ok.png", w, h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 4);
    // A path is read once: a picture that turns up later is not seen, and the caller's spelling is the key.
    const std::string good = png_file(5, 5, std::vector<uint32_t>(25, 0xff000000u));
    wak->set_override("missing.png", std::vector<uint8_t>(good.begin(), good.end()));
    EXPECT_FALSE(png_image_size(cache, *wak, "missing.png", w, h));
    // The archive finds the file in spite of the capitals, but the cache keeps the spelling as
    // given and so gains a second entry for one picture.
    EXPECT_TRUE(png_image_size(cache, *wak, "OK.png", w, h));
    // Five refused paths, ok.png and OK.png.
    EXPECT_EQ(cache.sizes.size(), 7u);
}

TEST(EntitySpriteHooks, ASpriteForFramesLivesAtLeastOneFrame) {
    const std::unique_ptr<Wak> wak =
        make_archive({{"data/p.png", png_file(10, 7, std::vector<uint32_t>(70, 0xff000000u))}});
    EntityRuntime world(wak.get(), nullptr);
    UiImageCache images;
    images.wak = wak.get();
    struct Case {
        int frames;
        bool centred, emissive;
        double offset_x;
        const char *lifetime, *x, *y;
    };
    // Lifetimes of 0 and -5 are raised to 1. Centring adds half of the 10 x 7 picture to the
    // offset: 0.25 + 5 = 5.25 across and 3.5 down.
    for (const Case& c : {Case{0, true, true, 0, "1", "5.000000", "3.500000"},
                          Case{-5, false, false, 0.25, "1", "0.250000", "0.000000"},
                          Case{90, true, false, 0.25, "90", "5.250000", "3.500000"}}) {
        create_sprite_for_frames(world, images, "data/p.png", 30, 40, c.centred, c.offset_x, 0, c.frames, c.emissive);
        // The sprites of earlier passes are still in the world, as no tick runs here, so the
        // newest entity is taken from the end.
        const int id = world.entities_with_component("SpriteComponent").back();
        EXPECT_EQ(world.get_name(id), "sprite_for_frames");
        double x, y, r, sx, sy;
        ASSERT_TRUE(world.get_transform(id, x, y, r, sx, sy));
        EXPECT_EQ(x, 30);
        EXPECT_EQ(y, 40);
        const ComponentRecord* life = world.find_component(world.get_components(id, "LifetimeComponent", "", true)[0]);
        EXPECT_EQ(life->fields.at("lifetime"), c.lifetime) << c.frames;
        const ComponentRecord* s = world.find_component(world.get_components(id, "SpriteComponent", "", true)[0]);
        EXPECT_EQ(s->fields.at("image_file"), "data/p.png");
        EXPECT_EQ(s->fields.at("offset_x"), c.x) << c.frames;
        EXPECT_EQ(s->fields.at("offset_y"), c.y) << c.frames;
        EXPECT_EQ(s->fields.at("emissive"), c.emissive ? "1" : "0");
        EXPECT_EQ(s->fields.at("z_index"), "-10");
    }
}

// A wand on slot 1 with its sprite record, over an archive of two pictures.
struct ItemFixture : SlotsFixture {
    ItemFixture()
        : wak(make_archive({{"data/a.png", png_file(4, 2, std::vector<uint32_t>(8, 0xff0000ffu))},
                            {"data/b.png", png_file(3, 3, std::vector<uint32_t>(9, 0xff00ff00u))}})) {
        table.wak = wak.get();
        // The tests read the queued uploads and not the buffers, so a non-null handle and a size
        // are enough here.
        for (GpuBuffer* b : {&g.entInst, &g.entTex}) {
            b->buf = reinterpret_cast<VkBuffer>(uintptr_t{1});
            b->size = 1 << 20;
        }
        // 1 << 18 words of 4 bytes are 1 << 20 bytes, the size given to the buffers above.
        uploads.atlas_capacity_words = 1 << 18;
        // Marks the atlas words so far as sent, so that a later upload starts behind them.
        uploads.copied_atlas_words = table.atlas.size();
        // The player has to be added first: it takes slot 0, and the wand then gets slot 1.
        add_entity(record_of_kind(EntityKind::player));
        wand = item(true);
        // Set after the wand was added, so that its record counts among those already packed.
        uploads.packed_instances = table.sprites.size();
        // Both callbacks hold the fixture's address, so the fixture must stay where it was built
        // and not be copied or moved.
        upload_image = [this](int slot) { upload_body_image(slots, uploads, slot); };
        slots.refresh_entity_sprites = [this](int entity, bool upload) {
            refresh_item_sprite(world, table, upload_image, entity, upload);
        };
    }
    // Adds a body with a sprite record for its slot and a SpriteComponent. The sprite member is
    // overwritten on every call and so names the component of the item added last.
    int item(bool ability) {
        const int e = add_entity(record_of_kind(EntityKind::body));
        SpriteInstance s;
        s.slot = world.find_entity(e)->gpu_slot;
        table.sprites.push_back(s);
        if (ability) world.add_component(e, "AbilityComponent", {});
        sprite = world.add_component(e, "SpriteComponent", {{"image_file", "data/a.png"}, {"offset_x", "1.6"}});
        return e;
    }
    // The record is found through its slot, as its place in the table need not equal the slot
    // number. The reference points into a vector: adding another item can make it invalid.
    const SpriteInstance& instance_of(int entity) {
        return table.sprites[size_t(table.sprite_index_of(world.find_entity(entity)->gpu_slot))];
    }

    std::unique_ptr<Wak> wak;
    EntityUploads uploads;
    std::function<void(int)> upload_image;
    int wand = 0, sprite = 0;
};

TEST(EntitySpriteHooks, AChangedPictureReskinsTheItemAndSendsItsRecordAndNewWords) {
    ItemFixture f;
    refresh_item_sprite(f.world, f.table, f.upload_image, f.wand, false);
    EXPECT_EQ(f.instance_of(f.wand).stand.width, 4);
    EXPECT_EQ(f.instance_of(f.wand).offset_x, 2) << "the offset rounded";
    EXPECT_TRUE(f.pending.empty()) << "without upload the table alone";
    const size_t words = f.table.atlas.size();
    f.uploads.copied_atlas_words = words;  // as start-up sends the start entities' pictures

    // Writing the field changes just the component; the sync call after it is what runs the
    // refresh, this time with upload.
    f.world.find_component(f.sprite)->fields["image_file"] = "data/b.png";
    sync_component_value_to_gpu(f.slots, f.wand, "SpriteComponent", "image_file");
    EXPECT_EQ(f.instance_of(f.wand).stand.width, 3);
    ASSERT_EQ(f.pending.size(), 2u);
    const int index = f.table.sprite_index_of(f.world.find_entity(f.wand)->gpu_slot);
    EXPECT_EQ(f.pending[0].dst, &f.g.entInst);
    // The offset is in bytes: the record's index times its size in words, times 4.
    EXPECT_EQ(f.pending[0].offset, uint64_t(index) * kBodyImageWords * 4);
    EXPECT_EQ(f.pending[0].bytes.size(), kBodyImageWords * 4) << "one record";
    EXPECT_EQ(f.pending[1].dst, &f.g.entTex);
    // The new picture is appended to the atlas, so its upload starts where the words counted
    // before the change end; 3 x 3 texels make 9 words.
    EXPECT_EQ(f.pending[1].offset, words * 4);
    EXPECT_EQ(f.pending[1].bytes.size(), 9u * 4) << "the new picture's words only";
}

// Tries a body without an ability, the player, an item with an empty picture path and an id that
// no entity has. Uploads are asked for in these calls, yet the records must keep their initial
// width of 0 and nothing may be queued.
TEST(EntitySpriteHooks, OnlyItemsOffThePlayersSlotAreReskinned) {
    ItemFixture f;
    const int plain = f.item(false);
    const int player = f.slot_entities[0];
    // The player gets both components an item needs, so its slot is the one thing left to keep it
    // from being re-skinned.
    f.world.add_component(player, "AbilityComponent", {});
    f.world.add_component(player, "SpriteComponent", {{"image_file", "data/a.png"}});
    f.table.sprites.push_back(SpriteInstance{});  // slot 0's record
    const int empty = f.item(true);
    // f.sprite now names the component of the item just added, so the wand's own picture path
    // stays as it was.
    f.world.find_component(f.sprite)->fields["image_file"] = "";
    for (int e : {plain, player, empty, 999}) {
        refresh_item_sprite(f.world, f.table, f.upload_image, e, true);
        // The id 999 has no record to look up; for it the test checks that the call returns and
        // queues nothing.
        if (f.world.find_entity(e)) {
            EXPECT_EQ(f.table.sprites[size_t(f.table.sprite_index_of(f.world.find_entity(e)->gpu_slot))].stand.width, 0)
                << e;
        }
    }
    EXPECT_TRUE(f.pending.empty());
}

}  // namespace
}  // namespace kr::test

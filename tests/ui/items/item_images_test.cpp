// The items' pictures and names: the tinted flasks and their fill, cards by
// their action, wand sprites and their grip, each made once for the run, and
// the titles and names of wands and cards.
#include "ui/item_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "item_fixture.h"
#include "ui/ui_image.h"

namespace kr::test {
namespace {

// Asks for item pictures and names through the ItemImages bundle, which ties the caches to the
// world, the archive, the materials and the gun. Pictures come back as pointers into the caches,
// so equal pointers show that a request was answered without making a new picture. The expected
// tints come from the fixture's four-texel base, and the names from its small translation table.
// The last test checks the demo game's own flask pictures for the blue range that the tint works
// on.
TEST(ItemImages, PotionTintScalesTheColourByTheBaseBlue) {
    ItemFixture f;
    ItemImages items = f.items();
    const Image* water = potion_icon(items, "water", 1);
    ASSERT_NE(water, nullptr);
    ASSERT_EQ(water->pixels.size(), 4u);
    EXPECT_EQ(water->pixels[0], 0xff102040u);  // blue 75: half
    // 32, 64 and 128 times 1.6 are 51, 102 and 204. The factor is not plain division by 150, which
    // would give 1.7 for a blue of 255.
    EXPECT_EQ(water->pixels[1], 0x803366ccu);  // blue 255: 1.6 times, alpha kept
    EXPECT_EQ(water->pixels[2], 0x00123456u);  // transparent: untouched
    EXPECT_EQ(water->pixels[3], 0xff204080u);  // blue 150: the colour itself
    EXPECT_EQ(potion_icon(items, "lava", 1)->pixels[1], 0x80ffffffu);  // 200 * 1.6 clamps to 255

    // The texel of blue 150 shows the tint unscaled: a light grey for no material and a fixed blue
    // for a name the table does not know.
    EXPECT_EQ(potion_icon(items, "", 1)->pixels[3], 0xffb0b0b0u);
    EXPECT_EQ(potion_icon(items, "no_such", 1)->pixels[3], 0xff4080c0u);
    // The cache goes by colour and not by name, and brine has water's colour through its wang
    // colour.
    EXPECT_EQ(potion_icon(items, "brine", 1), water);  // one colour, one picture
    EXPECT_NE(potion_icon(items, "water", 0), water);  // the other variant
    // Four colours were asked for in this variant: water's, lava's, the one for no material and
    // the one for an unknown name.
    EXPECT_EQ(f.caches.potion_icons[1].size(), 4u);

    // Without a base picture no colour gives a picture.
    ItemImageCaches empty;
    ItemImages bare{empty, f.ui, f.world, f.wak.get(), &f.table, &f.inventory, &f.gun, nullptr};
    EXPECT_EQ(potion_icon(bare, "water", 1), nullptr);
}

TEST(ItemImages, SlotIconsOfFlasksCardsAndWands) {
    ItemFixture f;
    ItemImages items = f.items();
    int32_t type = 0;
    float fill = 0;

    // Water has the larger share and gives the picture; 600 + 400 = 1000 units count as full.
    EXPECT_EQ(item_icon(items, f.flask("water:600;lava:400"), type, fill), potion_icon(items, "water", 1));
    EXPECT_FLOAT_EQ(fill, 1.0f);
    EXPECT_EQ(type, -1);
    // An empty flask still has a picture, with a fill of 0. That differs from the -1 below, which
    // marks an item that has no fill.
    EXPECT_EQ(item_icon(items, f.flask(""), type, fill), potion_icon(items, "", 1));
    EXPECT_EQ(fill, 0.0f);

    const int wand = f.make_wand({{"sprite_file", "data/items_gfx/plain_wand.png"}});
    const int bolt = f.add_card(wand, "BOLT");
    const Image* card = item_icon(items, bolt, type, fill);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card, ui_image(f.ui, "bolt.png"));
    EXPECT_EQ(type, 0);
    EXPECT_EQ(fill, -1.0f);
    EXPECT_EQ(spell_uses_text(items, bolt), "10");

    const int unknown = f.add_card(wand, "NOTHING");
    // type still holds 0 from the bolt, so the -1 shows that it is written even when no picture is
    // found.
    EXPECT_EQ(item_icon(items, unknown, type, fill), nullptr);
    EXPECT_EQ(type, -1);
    EXPECT_EQ(spell_uses_text(items, unknown), "");
    EXPECT_EQ(spell_uses_text(items, wand), "");

    EXPECT_EQ(item_icon(items, wand, type, fill), wand_sprite_image(items, wand));
    // Rules out that the pointers above were equal because both were null.
    EXPECT_NE(wand_sprite_image(items, wand), nullptr);
}

TEST(ItemImages, WandSpritesAndTheirGrips) {
    ItemFixture f;
    ItemImages items = f.items();
    const int plain = f.make_wand({{"sprite_file", "data/items_gfx/plain_wand.png"}});
    const Image* picture = wand_sprite_image(items, plain);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 6);
    // A plain picture has no grip of its own, so it is held at the left edge, halfway down: 4 / 2
    // = 2.
    EXPECT_EQ(f.caches.wand_sprite_offsets.at("data/items_gfx/plain_wand.png"), std::make_pair(0.0f, 2.0f));
    EXPECT_EQ(wand_sprite_image(items, plain), picture);

    const Image* gripped = wand_sprite_image(items, f.make_wand({{"sprite_file", "data/items_gfx/gripped.xml"}}));
    ASSERT_NE(gripped, nullptr);
    EXPECT_EQ(gripped->width, 8);
    // A sprite file gives its own grip, taken from offset_x and offset_y.
    EXPECT_EQ(f.caches.wand_sprite_offsets.at("data/items_gfx/gripped.xml"), std::make_pair(2.0f, 1.0f));

    EXPECT_EQ(wand_sprite_image(items, f.make_wand({{"sprite_file", ""}})), nullptr);
    EXPECT_EQ(wand_sprite_image(items, f.world.create_entity("stick")), nullptr);

    // A missing sprite is looked for once: a file that turns up later is not read.
    const int missing = f.make_wand({{"sprite_file", "data/items_gfx/later.png"}});
    EXPECT_EQ(wand_sprite_image(items, missing), nullptr);
    std::vector<uint8_t> png;
    ASSERT_TRUE(f.wak->read("data/items_gfx/gripped.png", png));
    f.wak->set_override("data/items_gfx/later.png", png);
    EXPECT_EQ(wand_sprite_image(items, missing), nullptr);
    // The failed lookup leaves a zero grip under its path, so a reader of the offsets finds an
    // entry here as well.
    EXPECT_EQ(f.caches.wand_sprite_offsets.at("data/items_gfx/later.png"), std::make_pair(0.0f, 0.0f));
}

TEST(ItemImages, WandTitlesAndDisplayNames) {
    ItemFixture f;
    ItemImages items = f.items();
    struct Case {
        const char* always;
        const char* name;
        LuaHost* lua;
        const char* title;
    } cases[] = {
        {"1", "$kr_named", &f.gun.lua(), "Old Oak"},
        {"0", "$kr_named", &f.gun.lua(), "Rod"},
        {"1", "", &f.gun.lua(), "Rod"},
        {"1", "$kr_named", nullptr, "Wand"},
    };
    // The item's own name is used if the flag is set, the name is not empty and a Lua host can
    // translate it. Otherwise the title is the translated word for a wand, or the plain "Wand"
    // without a host.
    for (const Case& c : cases) {
        const int wand = f.make_wand({{"use_gun_script", "1"}});
        f.world.add_component(wand, "ItemComponent", {{"always_use_item_name_in_ui", c.always}, {"item_name", c.name}});
        EXPECT_EQ(wand_title(f.world, c.lua, wand), c.title) << c.always << " " << c.name;
    }

    const int wand = f.make_wand({{"use_gun_script", "1"}});
    EXPECT_EQ(item_display_name(items, wand), "Rod");
    EXPECT_EQ(item_display_name(items, f.add_card(wand, "BOLT")), "Bolt of light");
    EXPECT_EQ(item_display_name(items, f.add_card(wand, "lower")), "");  // a name without translation
    // An AbilityComponent alone does not make a wand: with use_gun_script at 0 the item gets no
    // name, and neither does a flask.
    EXPECT_EQ(item_display_name(items, f.make_wand({{"use_gun_script", "0"}})), "");
    EXPECT_EQ(item_display_name(items, f.flask("water:10")), "");
    // The same wand that was named above loses its name when the gun pointer is null, even with a
    // Lua host.
    ItemImages no_gun{f.caches, f.ui, f.world, f.wak.get(), &f.table, &f.inventory, nullptr, &f.gun.lua()};
    EXPECT_EQ(item_display_name(no_gun, wand), "");

    const std::vector<int> abilities = f.world.get_components(wand, "AbilityComponent", "", true);
    EXPECT_EQ(first_component_field(f.world, abilities, "use_gun_script"), "1");
    // A field that is not set and an empty component list both give an empty text, so callers need
    // no check beforehand.
    EXPECT_EQ(first_component_field(f.world, abilities, "gun_config.actions_per_round"), "");
    EXPECT_EQ(first_component_field(f.world, {}, "use_gun_script"), "");
}

TEST(ItemImages, TheDemoGamesFlaskPicturesSpanTheBlueRange) {
    const Wak demo(std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak");
    ItemImageCaches caches;
    load_potion_bases(caches, demo);
    for (const Image& base : caches.potion_bases) {
        ASSERT_GE(base.width, 1);
        // The bounds start the wrong way round, so the first opaque texel sets both. Transparent
        // texels are skipped because the tint leaves them alone, and their blue could widen the
        // range.
        uint32_t low = 255, high = 0;
        for (uint32_t p : base.pixels)
            if (p >> 24) low = std::min(low, p & 0xffu), high = std::max(high, p & 0xffu);
        EXPECT_EQ(low, 75u);
        EXPECT_EQ(high, 255u);
    }
}

}  // namespace
}  // namespace kr::test

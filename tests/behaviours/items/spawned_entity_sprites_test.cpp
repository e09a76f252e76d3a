// A spawned entity's sprites adapted to its spawn scripts: wand sprites a
// script changed, spell-card backgrounds and icons, boss bars left to the HUD.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "behaviours/spawned_entity_sprites.h"
#include "entities/entity_def.h"
#include "entities/entity_switches.h"
#include "spells/gun_test_support.h"
#include "switch_guard.h"

namespace kr {
namespace {

// Extends the small gun files with two actions, appended after the existing ones so that those
// keep their positions, and with one entity file for each case below.
std::map<std::string, std::string> sprite_files() {
    std::map<std::string, std::string> files = test::small_gun_files();
    files["data/scripts/gun/gun.lua"] +=
        "actions[#actions + 1] = { id = 'KR_HASTE', type = 2, sprite = 'data/ui_gfx/gun_actions/kr_haste.png' }\n"
        "actions[#actions + 1] = { id = 'KR_NINE', type = 9, sprite = 'nine.png' }\n";
    files["data/e/wand.xml"] =
        R"(<Entity><AbilityComponent/><SpriteComponent image_file="data/items_gfx/plain.png" offset_x="2"/></Entity>)";
    // The id is in lower case while the action is KR_HASTE, so the card tests also depend on a
    // lookup that ignores case.
    files["data/e/card.xml"] = R"(<Entity><ItemActionComponent action_id="kr_haste"/><SpriteComponent/></Entity>)";
    files["data/e/passive.xml"] = R"(<Entity><ItemActionComponent action_id="KR_NINE"/></Entity>)";
    files["data/e/shown_card.xml"] =
        R"(<Entity><ItemActionComponent action_id="KR_HASTE"/>)"
        R"(<SpriteComponent _tags="item_identified" _enabled="0"/><SpriteComponent _tags="item_bg" _enabled="0"/>)"
        R"(<SpriteComponent image_file="data/ui_gfx/glow.png" _enabled="0"/></Entity>)";
    files["data/e/boss.xml"] =
        R"(<Entity><BossHealthBarComponent in_world="0"/><SpriteComponent image_file="body.png"/>)"
        R"(<SpriteComponent _tags="health_bar" image_file="bar.png"/></Entity>)";
    files["data/e/boss_in_world.xml"] =
        R"(<Entity><BossHealthBarComponent in_world="1"/><SpriteComponent _tags="health_bar"/></Entity>)";
    return files;
}

// The definitions are read from the same archive the entities are spawned from, which gives the
// set-up the unmodified file to compare a live sprite with.
struct SpriteWorld {
    test::GunFixture f{sprite_files()};
    EntityDefCache defs{f.wak.get()};

    int spawn(const std::string& name) { return f.world.spawn_from_xml("data/e/" + name + ".xml", 0, 0, 0, false, nullptr); }
    const std::vector<ComponentDef>& extra(int id) { return f.world.find_entity(id)->extra_components; }
    void set_up(int id) { adapt_spawned_sprites(f.world, defs, &f.gun, id); }
};

// The fallback text keeps a missing attribute apart from one that is present but empty.
std::string value(const ComponentDef& d, const char* key) { return component_def_value(d, key, "<absent>"); }

// Both wands come from one file. Editing the live component after the spawn imitates a spawn
// script, and only that wand gets a SpriteReplace entry, which also carries over unchanged values
// such as offset_x.
TEST(SpawnedEntitySprites, AWandWhoseScriptChangedItsImageGetsCopies) {
    SpriteWorld w;
    const int plain = w.spawn("wand");
    const int found = w.spawn("wand");
    const int sprite = w.f.world.get_components(found, "SpriteComponent", "", true)[0];
    w.f.world.find_component(sprite)->fields["image_file"] = "data/items_gfx/kr_wand_found.png";

    test::SwitchGuard log(entity_switches().wand_debug, true);
    testing::internal::CaptureStdout();
    w.set_up(plain);
    w.set_up(found);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "on_spawned wand " + std::to_string(plain) + ": 1 sprites, changed 0, first data/items_gfx/plain.png\n" +
                  "on_spawned wand " + std::to_string(found) +
                  ": 1 sprites, changed 1, first data/items_gfx/kr_wand_found.png\n");
    EXPECT_TRUE(w.extra(plain).empty());
    ASSERT_EQ(w.extra(found).size(), 1u);
    EXPECT_EQ(w.extra(found)[0].type, "SpriteReplace");
    EXPECT_EQ(value(w.extra(found)[0], "image_file"), "data/items_gfx/kr_wand_found.png");
    EXPECT_EQ(value(w.extra(found)[0], "offset_x"), "2");

    testing::internal::CaptureStdout();
    // The log switch is still on, so the empty output shows that an entity already set up is left
    // before the comparison is logged.
    w.set_up(found);  // a second set-up adds nothing
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(w.extra(found).size(), 1u);
}

// This card's only sprite lacks the item_identified tag, so two new sprites are added, the
// background first and the icon second. The tests rely on that order.
TEST(SpawnedEntitySprites, ACardWithoutAnIdentifiedSpriteGetsItsBackgroundAndIcon) {
    SpriteWorld w;
    const int card = w.spawn("card");
    w.set_up(card);
    ASSERT_EQ(w.extra(card).size(), 2u);
    const ComponentDef& bg = w.extra(card)[0];
    const ComponentDef& icon = w.extra(card)[1];
    EXPECT_EQ(bg.type, "SpriteComponent");
    // The background follows the action's type: type 2 gives the modifier image.
    EXPECT_EQ(value(bg, "image_file"), "data/ui_gfx/inventory/item_bg_modifier.png");
    EXPECT_EQ(value(bg, "offset_x") + " " + value(bg, "offset_y") + " " + value(bg, "z_index"), "10 19 -1.5");
    EXPECT_EQ(value(icon, "image_file"), "data/ui_gfx/gun_actions/kr_haste.png");
    // The icon sits 2 less in each offset than the background and has a slightly different
    // z_index, so the two do not share a depth.
    EXPECT_EQ(value(icon, "offset_x") + " " + value(icon, "offset_y") + " " + value(icon, "z_index"), "8 17 -1.51");
    w.set_up(card);
    EXPECT_EQ(w.extra(card).size(), 2u);

    const int passive = w.spawn("passive");  // type 9 is held at 7
    w.set_up(passive);
    ASSERT_EQ(w.extra(passive).size(), 2u);
    EXPECT_EQ(value(w.extra(passive)[0], "image_file"), "data/ui_gfx/inventory/item_bg_passive.png");

    const int unknown = w.spawn("card");
    // Changes the id on the live component, which shows that the set-up reads the action from
    // there and not from the entity file. An id without an action adds no sprites at all.
    w.f.world.find_component(w.f.world.get_components(unknown, "ItemActionComponent", "", true)[0])
        ->fields["action_id"] = "NO_SUCH";
    adapt_spawned_sprites(w.f.world, w.defs, nullptr, card);  // without a gun runtime: nothing either way
    w.set_up(unknown);
    EXPECT_TRUE(w.extra(unknown).empty());
}

// When tagged sprites are present they are reused: all three are copied as replacements in file
// order, the item_identified one gets the action's image, the item_bg one the background, and both
// are switched on.
TEST(SpawnedEntitySprites, AnIdentifiedCardShowsItsActionInPlace) {
    SpriteWorld w;
    const int card = w.spawn("shown_card");
    w.set_up(card);
    ASSERT_EQ(w.extra(card).size(), 3u);
    for (const ComponentDef& d : w.extra(card)) EXPECT_EQ(d.type, "SpriteReplace");
    EXPECT_EQ(value(w.extra(card)[0], "image_file"), "data/ui_gfx/gun_actions/kr_haste.png");
    EXPECT_EQ(value(w.extra(card)[0], "_enabled"), "1");
    EXPECT_EQ(value(w.extra(card)[1], "image_file"), "data/ui_gfx/inventory/item_bg_modifier.png");
    EXPECT_EQ(value(w.extra(card)[1], "_enabled"), "1");
    EXPECT_EQ(value(w.extra(card)[2], "_enabled"), "0");  // the untagged one stays off
    // The live components have to match the copies, or scripts asking about a sprite would see
    // another state than the one drawn.
    const std::vector<int> sprites = w.f.world.get_components(card, "SpriteComponent", "", true);
    EXPECT_TRUE(w.f.world.is_component_enabled(sprites[0]));
    EXPECT_FALSE(w.f.world.is_component_enabled(sprites[2]));
    w.set_up(card);
    EXPECT_EQ(w.extra(card).size(), 3u);
}

// With in_world at 0 the bar's copy is disabled. The body sprite is copied too but gains no
// _enabled attribute, so it keeps its default.
TEST(SpawnedEntitySprites, ABossBarOnTheHudIsLeftOutOfTheSpawn) {
    SpriteWorld w;
    const int boss = w.spawn("boss");
    w.set_up(boss);
    ASSERT_EQ(w.extra(boss).size(), 2u);
    EXPECT_EQ(value(w.extra(boss)[0], "_enabled"), "<absent>");
    EXPECT_EQ(value(w.extra(boss)[1], "_enabled"), "0");
    w.set_up(boss);
    EXPECT_EQ(w.extra(boss).size(), 2u);

    // With in_world at 1 the bar belongs to the entity, so nothing is copied and the sprites from
    // the file stand.
    const int in_world = w.spawn("boss_in_world");
    w.set_up(in_world);
    EXPECT_TRUE(w.extra(in_world).empty());
}

}  // namespace
}  // namespace kr

// The GPU entity table: spawning entity files into records, sprite instances,
// lights, jointed physics shapes and placeholders; put_entity; capacity.
#include <gtest/gtest.h>

#include "entities/entity_switches.h"
#include "entities/gpu_entity_table.h"
#include "entity_test_support.h"
#include "switch_guard.h"

namespace kr {
namespace {

std::vector<uint32_t> filled(size_t n, uint32_t colour) { return std::vector<uint32_t>(n, colour); }

// The stand frame is 8 x 8 at the top of the 16 x 16 sheet and the two walk frames lie in the row
// below. Width 8 matches the stand frame; width 6 gives a walk image that does not match.
std::string walker_sprite(int walk_width) {
    return R"(<Sprite filename="data/ents/sheet.png" offset_x="4" offset_y="7">
        <RectAnimation name="stand" frame_width="8" frame_height="8"/>
        <RectAnimation name="walk" pos_y="8" frame_width=")" +
           std::to_string(walk_width) + R"(" frame_height="8" frame_count="2"/></Sprite>)";
}

const std::map<std::string, std::string>& files() {
    // Built once and shared by the tests. The pictures differ in size (plank 4 x 2, grey 2 x 3),
    // so offsets and boxes in the checks show which picture they came from. grey.png has equal red
    // and green, which keeps the tint arithmetic short.
    static const std::map<std::string, std::string> f = {
        {"data/ents/sheet.png", test::png_file(16, 16, filled(256, 0xFF20C020u))},
        {"data/ents/plank.png", test::png_file(4, 2, filled(8, 0xFF806040u))},
        {"data/ents/grey.png", test::png_file(2, 3, filled(6, 0xFF808000u))},
        {"data/ents/walker.xml", walker_sprite(8)},
        {"data/ents/odd_walk.xml", walker_sprite(6)},
        {"data/entities/player.xml", R"(<Entity><CharacterDataComponent/><DamageModelComponent/></Entity>)"},
        {"data/entities/animals/walker.xml",
         R"(<Entity><AnimalAIComponent/><SpriteComponent image_file="data/ents/walker.xml"/></Entity>)"},
        {"data/entities/animals/odd.xml", R"(<Entity><AnimalAIComponent/>
            <SpriteComponent image_file="data/ents/odd_walk.xml" offset_x="3" offset_y="0"/></Entity>)"},
        {"data/entities/animals/empty_beast.xml", R"(<Entity><AnimalAIComponent/></Entity>)"},
        {"data/entities/items/empty_item.xml", R"(<Entity><ItemComponent/></Entity>)"},
        {"data/entities/props/empty_prop.xml", R"(<Entity><ItemComponent/></Entity>)"},
        {"data/entities/props/box.xml", R"(<Entity><ItemComponent/>
            <SpriteComponent image_file="data/ents/plank.png" offset_x="1" offset_y="1" z_index="2"/>
            <SpriteComponent image_file="data/ents/grey.png" visible="0"/>
            <SpriteComponent image_file="data/ents/grey.png" _tags="ui,aiming_reticle"/>
            <SpriteComponent image_file="data/ents/grey_$[1-3].png"/>
            <SpriteComponent image_file="data/ents/missing.png"/>
            <SpriteComponent image_file="data/ents/grey.png" z_index="5"/></Entity>)"},
        {"data/entities/misc/lamp.xml", R"(<Entity><LightComponent radius="40" r="255" g="51" b="0"/>
            <LightComponent radius="0"/><LightComponent radius="9" _enabled="0"/></Entity>)"},
        {"data/entities/props/hinge.xml", R"(<Entity><PhysicsBody2Component/>
            <PhysicsImageShapeComponent body_id="a" image_file="data/ents/plank.png" centered="1"/>
            <PhysicsImageShapeComponent body_id="b" image_file="data/ents/grey.png" z="3" material="wood"/>
            <PhysicsJoint2Component type="REVOLUTE_JOINT" body1_id="a" body2_id="b" offset_x="2" offset_y="1"
                                    break_force="4"/>
            <PhysicsBodyComponent uid="b" angular_damping="0.25"/></Entity>)"},
    };
    return f;
}

struct GpuEntityTableTest : ::testing::Test {
    // Declared before the table, which is built from its pointer: members are initialised in this
    // order and destroyed in reverse.
    std::unique_ptr<Wak> wak = test::make_archive(files());
    GpuEntityTable table{wak.get()};

    int spawn(const std::string& file, double x = 10.5, double y = 20.5, bool skip_if_empty = false) {
        // Spawns without overrides and not as the player. The result is the slot, or -1 when
        // nothing was spawned.
        return table.spawn_from_xml(SpawnEntry{file, x, y, {}}, false, skip_if_empty);
    }
    // The reference points into table.sprites, so a later spawn that adds a sprite can leave it
    // dangling. A slot without a sprite has index -1, which at() turns into an exception.
    const SpriteInstance& sprite_of(int slot) { return table.sprites.at(size_t(table.sprite_index_of(slot))); }
};

TEST_F(GpuEntityTableTest, WalkingImageOnlyWhenItMatchesTheStandImage) {
    const int walker = spawn("data/entities/animals/walker.xml");
    ASSERT_EQ(walker, 0);
    const SpriteInstance& w = sprite_of(walker);
    // The spawn point (10.5, 20.5) is stored as whole cells, 10 and 20.
    EXPECT_EQ(w.x, 10);
    EXPECT_EQ(w.y, 20);
    EXPECT_EQ(w.stand.width, 8);
    EXPECT_EQ(w.stand.frames, 1);
    EXPECT_EQ(w.walk.width, 8);
    EXPECT_EQ(w.walk.frames, 2);
    // The walk picture matches the stand picture in size, so it gets atlas words of its own.
    EXPECT_NE(w.walk.offset, w.stand.offset);
    EXPECT_EQ(w.offset_x, 4);  // "0" takes the sprite file's own offsets
    EXPECT_EQ(w.offset_y, 7);
    EXPECT_EQ(w.path, "data/ents/walker.xml");
    // The entity file sets no z_index, so this is the default.
    EXPECT_EQ(w.z_index, 1);

    const SpriteInstance& odd = sprite_of(spawn("data/entities/animals/odd.xml"));
    // The walk frames are 6 wide and the stand frame 8, so the walk image falls back to the stand
    // image with its single frame.
    EXPECT_EQ(odd.walk.offset, odd.stand.offset);
    EXPECT_EQ(odd.walk.frames, 1);
    // Each axis is decided by itself: offset_x="3" is used as given, while offset_y="0" takes the
    // 7 of the sprite file.
    EXPECT_EQ(odd.offset_x, 3);
    EXPECT_EQ(odd.offset_y, 7);
    EXPECT_EQ(table.spawned_with_sprites, 2);
}

TEST_F(GpuEntityTableTest, SpritesOfOneFileShareOneAtlasImage) {
    const int first = spawn("data/entities/animals/walker.xml");
    const size_t atlas_words = table.atlas.size();
    const int second = spawn("data/entities/animals/walker.xml", -40, 3);
    // The second spawn finds the pictures of the first in the atlas and adds no words; only the
    // position belongs to the instance.
    EXPECT_EQ(table.atlas.size(), atlas_words);
    EXPECT_EQ(sprite_of(second).stand.offset, sprite_of(first).stand.offset);
    EXPECT_EQ(sprite_of(second).x, -40);
    EXPECT_EQ(table.spawn_counts.at("data/entities/animals/walker.xml"), 2);
}

TEST_F(GpuEntityTableTest, SkippedSpritesAndTheBodyBoxFromTheFirstImage) {
    const int box = spawn("data/entities/props/box.xml");
    // Hidden, reticle, "$" and unreadable sprites are left out; the rest sort by z_index, highest first.
    ASSERT_EQ(table.sprites.size(), 2u);
    // The grey sprite comes last in the file and the plank first, so the order here comes from
    // z_index and not from the file.
    EXPECT_EQ(table.sprites[0].z_index, 5);
    EXPECT_EQ(table.sprites[1].z_index, 2);
    EXPECT_EQ(table.sprites[1].offset_x, 1);
    // A body without hitbox takes its box from the first sprite: the 2 x 3 image at offset 0.
    const EntityState& e = table.ents[size_t(box)];
    EXPECT_EQ(e.st.x, 4);
    // The box holds left and right in x and y, top and bottom in z and w, relative to the entity.
    // An image 2 wide and 3 high at offset 0 therefore gives 0, 2, 0, 3.
    EXPECT_EQ(e.box.x, 0);
    EXPECT_EQ(e.box.y, 2);
    EXPECT_EQ(e.box.z, 0);
    EXPECT_EQ(e.box.w, 3);
}

TEST_F(GpuEntityTableTest, OverridesReplaceAndAddSprites) {
    // SpriteReplace takes the place of the sprite named in the entity file, while the extra
    // SpriteComponent is added to it; two sprites remain, not three.
    ComponentDef replace{"SpriteReplace", {{"image_file", "data/ents/plank.png"}}};
    ComponentDef extra{"SpriteComponent", {{"image_file", "data/ents/grey.png"}, {"z_index", "-1"}}};
    const int slot =
        table.spawn_from_xml(SpawnEntry{"data/entities/animals/walker.xml", 0, 0, {replace, extra}}, false, false);
    ASSERT_EQ(table.sprites.size(), 2u);
    EXPECT_EQ(table.sprites[0].path, "data/ents/plank.png");
    // Its z_index of -1 puts the added sprite last in the list.
    EXPECT_EQ(table.sprites[1].path, "data/ents/grey.png");
    EXPECT_EQ(table.sprites[1].slot, slot);
}

TEST_F(GpuEntityTableTest, JointedShapeGetsASlotOfItsOwn) {
    // Only "wood" has a colour here. Shape a names no material, so shape b is the one that gets
    // tinted.
    table.material_colour = [](const std::string& m) { return m == "wood" ? 0xFF6040A0u : 0u; };
    const int main = spawn("data/entities/props/hinge.xml");
    ASSERT_EQ(main, 0);
    // One entity file takes two slots: the main body with shape a, and a second one for the
    // jointed shape b.
    ASSERT_EQ(table.ents.size(), 2u);
    ASSERT_EQ(table.sprites.size(), 2u);

    // Shape a is on the main body: a sprite of the main slot, centred.
    const SpriteInstance& a = table.sprites[0];
    EXPECT_EQ(a.slot, 0);
    // Shape sprites start from z_index 50. Shape a sets no z; shape b has z="3" and so ends at 53
    // below.
    EXPECT_EQ(a.z_index, 50);
    // The plank is 4 x 2 and centred, so its offset is half its size, (2, 1). The box of the main
    // slot then starts at 0 - 2 = -2 and ends at 2 - 1 = 1.
    EXPECT_EQ(a.offset_x, 2);
    EXPECT_EQ(a.offset_y, 1);
    EXPECT_TRUE(a.path.empty());
    EXPECT_EQ(table.ents[0].box.x, -2);
    EXPECT_EQ(table.ents[0].box.w, 1);

    const SpriteInstance& b = table.sprites[1];
    EXPECT_EQ(b.slot, 1);
    EXPECT_EQ(b.z_index, 53);
    EXPECT_EQ(table.ents[1].st.x, table.ents[0].st.x);
    // Shape b is not centred: the box of its slot runs from 0 to its full size, 2 wide and 3 high.
    EXPECT_EQ(table.ents[1].box.y, 2);
    EXPECT_EQ(table.ents[1].box.w, 3);
    EXPECT_EQ(table.shape_slots, std::set<int>{1});
    // Joints are listed under the slot of the main body, and each entry names the slot of the part
    // it holds.
    ASSERT_EQ(table.shape_joints[0].size(), 1u);
    const BodyShapeJoint& j = table.shape_joints[0][0];
    EXPECT_EQ(j.slot, 1);
    EXPECT_EQ(j.revolute, 1);
    // body_id is the shape that got its own slot; body1_id keeps the first body named by the
    // joint, here the one on the main slot.
    EXPECT_EQ(j.body_id, "b");
    EXPECT_EQ(j.body1_id, "a");
    EXPECT_EQ(j.joint_x, 2);
    EXPECT_EQ(j.joint_y, 1);
    EXPECT_EQ(j.break_force, 4);
    EXPECT_EQ(j.material, "wood");
    // The damping comes from the PhysicsBodyComponent whose uid is "b", matched to the shape by
    // its body id.
    EXPECT_EQ(j.angular_damping, 0.25);

    // The material tints the shape's image once: s = 0.8478 for red and green 0x80.
    // The offset is kept by value: the second spawn below grows the sprite list.
    const auto offset = b.stand.offset;
    // Reads the atlas anew at each call, because a spawn may move its storage. Six words are the 2
    // x 3 pixels of shape b.
    const auto shape_pixels = [&] {
        return std::vector<uint32_t>(table.atlas.begin() + offset, table.atlas.begin() + offset + 6);
    };
    // The colour 0x6040A0 is scaled by s with the fraction dropped: 96 gives 81 (0x51), 64 gives
    // 54 (0x36) and 160 gives 135 (0x87).
    EXPECT_EQ(shape_pixels(), filled(6, 0xFF513687u));
    EXPECT_EQ(table.tinted_images.count(offset), 1u);
    spawn("data/entities/props/hinge.xml");
    // The second hinge uses the same atlas image, which is already in tinted_images, so the pixels
    // must stay as they are.
    EXPECT_EQ(shape_pixels(), filled(6, 0xFF513687u));
}

TEST_F(GpuEntityTableTest, PlaceholdersByFolder) {
    const struct {
        const char* file;
        uint32_t colour;  // 0: no placeholder
    } cases[] = {
        {"data/entities/animals/empty_beast.xml", 0xFFE04040u},
        {"data/entities/items/empty_item.xml", 0xFFE0E040u},
        {"data/entities/props/empty_prop.xml", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The counter runs on through the loop, so each case compares with its value just before
        // the spawn.
        const int placeholders = table.placeholders;
        const int slot = spawn(c.file, 7.5, -2.5);
        ASSERT_GE(slot, 0);
        // An empty entity in the props folder still takes a slot, but has no sprite and does not
        // count as a placeholder.
        if (!c.colour) {
            EXPECT_EQ(table.sprite_index_of(slot), -1);
            EXPECT_EQ(table.placeholders, placeholders);
            continue;
        }
        const SpriteInstance& s = sprite_of(slot);
        EXPECT_EQ(s.stand.width, 5);
        EXPECT_EQ(s.stand.height, 5);
        EXPECT_EQ(s.walk.offset, s.stand.offset);
        // The 5 x 5 square is centred on the entity: 5 / 2 = 2 in whole numbers.
        EXPECT_EQ(s.offset_x, 2);
        EXPECT_EQ(s.offset_y, 2);
        EXPECT_EQ(s.x, 7);
        // -2.5 becomes -3: positions are rounded down, not cut towards zero, which would give -2.
        EXPECT_EQ(s.y, -3);
        // Reading to the end of the atlas also shows that the square of 5 x 5 = 25 words was the
        // last thing appended.
        EXPECT_EQ(std::vector<uint32_t>(table.atlas.begin() + s.stand.offset, table.atlas.end()), filled(25, c.colour));
        EXPECT_EQ(table.placeholders, placeholders + 1);
    }
    // Placeholders have a counter of their own and do not count as spawns with sprites.
    EXPECT_EQ(table.spawned_with_sprites, 0);
}

TEST_F(GpuEntityTableTest, EmptyDecorationIsSkippedWithItsLights) {
    // The lamp has lights but no sprite, which counts as empty here. The spawn must be dropped
    // before its lights are added, or a light would point at a slot that does not exist.
    EXPECT_EQ(spawn("data/entities/misc/lamp.xml", 0, 0, true), -1);
    EXPECT_TRUE(table.ents.empty());
    EXPECT_TRUE(table.lights.empty());

    const int lamp = spawn("data/entities/misc/lamp.xml", 0, 0, false);
    ASSERT_EQ(lamp, 0);
    // Of the three lights in the file, the one with radius 0 and the disabled one are left out.
    ASSERT_EQ(table.lights.size(), 1u);
    EXPECT_EQ(table.lights[0].slot, lamp);
    EXPECT_EQ(table.lights[0].radius, 40);
    EXPECT_EQ(table.lights[0].r, 1);
    // Colours are scaled from 0..255 to 0..1, so g = 51 becomes 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(table.lights[0].g, 0.2f);
    EXPECT_EQ(table.lights[0].b, 0);

    // A file without definition: counted, and an invisible slot unless skipped.
    EXPECT_EQ(spawn("data/entities/none.xml", 1, 2, true), -1);
    EXPECT_EQ(spawn("data/entities/none.xml", 1, 2, false), 1);
    // Both tries count as missing, the skipped one as well as the one that got a slot.
    EXPECT_EQ(table.missing_definitions, 2);
    EXPECT_EQ(table.ents[1].a.y, 2);
}

TEST_F(GpuEntityTableTest, ThePlayerIsNotASpawnRequest) {
    EXPECT_EQ(table.spawn_from_xml(SpawnEntry{"data/entities/player.xml", 5, 6, {}}, true, false), 0);
    // The player's kind is 3; the item, jointed shape and put_entity checks elsewhere in these
    // tests expect 4.
    EXPECT_EQ(table.ents[0].st.x, 3);
    EXPECT_EQ(table.spawn_requests, 0);
    // The player is left out of the counts per file too; the walker that follows is the first
    // request counted.
    EXPECT_TRUE(table.spawn_counts.empty());
    spawn("data/entities/animals/walker.xml");
    EXPECT_EQ(table.spawn_requests, 1);
}

TEST_F(GpuEntityTableTest, PutEntityReusesOnlySlotsWithASprite) {
    // The lamp takes slot 0 without a sprite, so put_entity cannot reuse that slot and must append
    // slot 1.
    const int lamp = spawn("data/entities/misc/lamp.xml");
    // A start value that no sprite index can have, to show that the call writes the index.
    int index = -9;
    // Atlas offset 3, size 4 x 5, sprite offset (1, 2), then the position. The image is used for
    // both standing and walking.
    const int put = table.put_entity(3, 4, 5, 1, 2, 8.5, 9.5, lamp, index);
    EXPECT_EQ(put, 1);
    EXPECT_EQ(index, 0);
    const SpriteInstance& s = table.sprites[0];
    EXPECT_EQ(s.slot, 1);
    EXPECT_EQ(s.stand.offset, 3);
    EXPECT_EQ(s.stand.width, 4);
    EXPECT_EQ(s.walk.height, 5);
    EXPECT_EQ(s.stand.ticks, 6);
    EXPECT_EQ(s.x, 8);
    const EntityState& e = table.ents[1];
    EXPECT_EQ(e.st.x, 4);
    EXPECT_EQ(e.hp.x, 1e9f);
    EXPECT_EQ(e.box.x, -1);
    EXPECT_EQ(e.box.w, 1);
    EXPECT_EQ(e.ex5.z, 0);
    EXPECT_EQ(e.ex6.z, 0);

    // The part slot of a jointed shape is taken over with its joint.
    const int main = spawn("data/entities/props/hinge.xml");
    const int part = main + 1;
    const size_t slots = table.ents.size();
    // The part's slot has a sprite and is reused. Its entry in shape_slots and the joint under the
    // main slot must go with it, or the joint would still claim a slot that now holds something
    // else.
    EXPECT_EQ(table.put_entity(0, 1, 1, 0, 0, 0, 0, part, index), part);
    EXPECT_EQ(index, table.sprite_index_of(part));
    EXPECT_EQ(table.ents.size(), slots);
    EXPECT_EQ(table.shape_slots.count(part), 0u);
    EXPECT_TRUE(table.shape_joints[main].empty());
    EXPECT_EQ(table.ents[size_t(part)].st.x, 4);
    EXPECT_EQ(table.put_entity(0, 1, 1, 0, 0, 0, 0, 4095, index), int(slots));  // not a slot yet: appended
}

TEST_F(GpuEntityTableTest, RefusedSpawnsAppendNothing) {
    spawn("data/entities/misc/lamp.xml");
    // Covers the lists a spawn can append to. Comparing these sizes shows that a refused spawn was
    // rolled back, even one that had already placed a picture.
    const auto sizes = [this] {
        return std::vector<size_t>{table.ents.size(),         table.sprites.size(),      table.lights.size(),
                                   table.atlas.size(),        table.shape_joints.size(), table.shape_slots.size(),
                                   table.tinted_images.size()};
    };
    // A failed entry may stay in the cache, but not a good one: it would point at atlas words that
    // were taken back, and the next spawn would use them without reading the picture.
    const auto no_cached_image = [this] {
        for (const auto& [key, image] : table.atlas_images) EXPECT_FALSE(image.ok) << key;
    };
    table.material_colour = [](const std::string&) { return 0xFF6040A0u; };

    // Too few atlas words for the walker's pictures.
    table.capacity.atlas_words = table.atlas.size() + 10;
    // Ten words are free, while the walker's 8 x 8 stand frame alone needs 64.
    std::vector<size_t> before = sizes();
    EXPECT_EQ(spawn("data/entities/animals/walker.xml"), -1);
    EXPECT_EQ(table.capacity_refusals, 1);
    EXPECT_EQ(sizes(), before);
    no_cached_image();

    // One free slot for a spawn that needs two, with a tinted shape.
    table.capacity.atlas_words = 0;
    // With atlas_words at 0 the atlas has no limit, as the successful spawns at the end show. The
    // hinge needs two slots and one is free, so the whole spawn is refused and not just its second
    // part.
    table.capacity.slots = table.ents.size() + 1;
    EXPECT_EQ(spawn("data/entities/props/hinge.xml"), -1);
    EXPECT_EQ(sizes(), before);
    no_cached_image();
    EXPECT_EQ(table.capacity_refusals, 2);

    // No slot is free now. The lamp, the file without definition and put_entity are refused one
    // after the other, which takes the counter from 2 to 5.
    table.capacity.slots = table.ents.size();
    EXPECT_EQ(spawn("data/entities/misc/lamp.xml"), -1);
    EXPECT_EQ(spawn("data/entities/none.xml"), -1);
    int index = 0;
    EXPECT_EQ(table.put_entity(0, 1, 1, 0, 0, 0, 0, -1, index), -1);
    // A refused put_entity also sets the index to -1, so the 0 it held before cannot be taken for
    // a sprite.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(table.capacity_refusals, 5);
    // The one light is from the lamp spawned at the start; the refused lamp added none.
    EXPECT_EQ(table.lights.size(), 1u);

    // With room again the same spawns succeed and their pictures are read anew.
    table.capacity.slots = kEntitySlots;
    const size_t atlas_words = table.atlas.size();
    const int walker = spawn("data/entities/animals/walker.xml");
    ASSERT_GE(walker, 0);
    // The first picture lands exactly at the old end of the atlas, so the refused spawns left no
    // words behind.
    EXPECT_EQ(sprite_of(walker).stand.offset, int(atlas_words));
    EXPECT_EQ(spawn("data/entities/props/hinge.xml"), walker + 1);
}

TEST_F(GpuEntityTableTest, LogLines) {
    test::SwitchGuard spawn_log(entity_switches().spawn_log, true);
    test::SwitchGuard placeholder_log(entity_switches().placeholder_log, true);
    test::SwitchGuard shape_log(entity_switches().shape_log, true);
    test::SwitchGuard tint_log(entity_switches().debug_tint, true);
    // Gives a colour for any name. Only the grey shape is tinted in the log, because the plank
    // shape names no material.
    table.material_colour = [](const std::string&) { return 0xFF6040A0u; };
    // The capture has to begin before the spawns, since the lines are written while they run.
    testing::internal::CaptureStderr();
    // The log rounds to the nearest whole number, 3.4 to 3 and 5.6 to 6, unlike the sprite
    // position, which is rounded down.
    spawn("data/entities/animals/empty_beast.xml", 3.4, 5.6);
    spawn("data/entities/props/hinge.xml", 1, 2);
    // The order is checked as well: the spawn line precedes what the spawn does, and the tint line
    // of a shape precedes its image line.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "spawn data/entities/animals/empty_beast.xml at (3, 6)\n"
              "placeholder data/entities/animals/empty_beast.xml at (3, 6)\n"
              "spawn data/entities/props/hinge.xml at (1, 2)\n"
              "image shape data/ents/plank.png 4x2 centered 1\n"
              "tint data/ents/grey.png material wood -> 1 colour ff6040a0\n"
              "image shape data/ents/grey.png 2x3 centered 0\n");
}

}  // namespace
}  // namespace kr

// Held things: the slot rows and flask texts, the pool's picture cache and
// its limits, the hand lanes with their recoil, the arm loaded from its
// sprite and the NPCs' records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "behaviours/npc_held_items.h"
#include "entities/entity_state.h"
#include "spells/fx_tables.h"
#include "ui/held_items.h"
#include "ui/hud_frame.h"
#include "ui/items/item_fixture.h"

namespace kr::test {
namespace {

// Drives the held-item code from small hand-made worlds and reads back what it wrote. A plain
// vector of words serves as the pool, sized past npc_records because the picture, arm and NPC data
// all lie at fixed hand_pool offsets inside it. What must last between frames is kept by the
// caller in HeldItemsState, HandPictureCache and the recoil variable, so several tests call one
// function repeatedly and compare the results. picture() makes an image of a single colour, so one
// texel found in the pool tells which image was stored there.
Image picture(int w, int h, uint32_t colour) { return {w, h, std::vector<uint32_t>(size_t(w * h), colour)}; }

TEST(HeldItems, ThePoolCachesPicturesUntilItIsFull) {
    std::vector<uint32_t> pool(hand_pool::npc_records + 200);
    HandPictureCache cache;
    // 65 x 64 is 4160 texels, 64 more than the 64 x 64 pictures below. It is refused while the
    // pool is still empty, and the refusal uses up no space: the next picture still gets offset
    // 1088.
    const Image big = picture(65, 64, 1);
    EXPECT_EQ(hand_picture_offset(cache, pool, big), -1) << "4160 texels";
    std::vector<Image> pictures;
    for (int i = 0; i < 8; ++i) pictures.push_back(picture(64, 64, uint32_t(i + 1)));
    // Pictures are packed without gaps, 4096 words each. The seventh starts at 1088 + 4096 * 6 =
    // 25,664 and ends just before word 29,760, where the eighth would have to begin.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(hand_picture_offset(cache, pool, pictures[size_t(i)]), 1088 + 4096 * i);
    EXPECT_EQ(hand_picture_offset(cache, pool, pictures[7]), -1) << "past word 29,760 no new picture fits";
    EXPECT_EQ(hand_picture_offset(cache, pool, pictures[2]), 1088 + 4096 * 2) << "a cached one still shows";
    // Picture i is filled with the value i + 1, so 3 identifies pictures[2].
    EXPECT_EQ(pool[1088 + 4096 * 2], 3u);
    EXPECT_EQ(pool[hand_pool::npc_count], 0u) << "nothing written past the pictures";
}

TEST(HeldItems, FlaskRowsAndTheHeldWandsRow) {
    EXPECT_EQ(flask_row_text("", 0, 0), "empty flask");
    EXPECT_EQ(flask_row_text("water", 1, 1000), "flask: water 1000");
    // Underscores turn into spaces, the 2 adds the word "mix", and the amount is cut rather than
    // rounded, 812.9 to 812.
    EXPECT_EQ(flask_row_text("toxic_sludge", 2, 812.9), "flask: toxic sludge mix 812");
    ItemFixture f;
    ItemImages items = f.items();
    const int wand = f.make_wand({{"sprite_file", "data/items_gfx/gripped.xml"}, {"mana", "80"}, {"mana_max", "120"}});
    f.add_card(wand, "BOLT", {{"uses_remaining", "10"}});
    f.inventory.wand_slots[1] = wand;
    f.inventory.item_slots[0] = f.flask("water:1000");
    f.inventory.item_slots[2] = f.flask("");
    ASSERT_TRUE(f.gun.equip(wand));
    HudFrame hud;
    // The 1 and the -1 select wand slot 1 and no item slot. The second call below selects item
    // slot 0 as well, and the item then wins over the wand.
    fill_slot_rows(hud, {items, f.inventory, &f.gun, 1, -1, 0});
    EXPECT_EQ(hud.active_wand, 1);
    EXPECT_EQ(hud.active_slot, -1);
    ASSERT_EQ(hud.item_slots.size(), 4u);
    EXPECT_EQ(hud.item_slots[0].name, "flask: water 1000");
    EXPECT_FLOAT_EQ(hud.item_slots[0].fill, 1);
    EXPECT_EQ(hud.item_slots[2].name, "empty flask");
    // Nothing was put into item slot 1, so its row is hidden. The flask without contents in slot 2
    // is still an item and gets a name.
    EXPECT_TRUE(hud.item_slots[1].hidden);
    ASSERT_EQ(hud.wand_slots.size(), 4u);
    EXPECT_NE(hud.wand_slots[1].image, nullptr);
    EXPECT_EQ(hud.wand_slots[1].uses, 10) << "the bolt's uses";
    EXPECT_GT(hud.max_mana, 0);
    ASSERT_EQ(hud.spell_icons.size(), 1u);
    EXPECT_NE(hud.spell_icons[0], nullptr) << "the action's sprite";
    // The frame is reset so that icons left from the first call cannot be mistaken for output of
    // the second.
    hud = {};
    fill_slot_rows(hud, {items, f.inventory, &f.gun, 1, 0, 0});
    EXPECT_EQ(hud.active_wand, -1) << "a flask in hand";
    // Item slot 0 is reported as 4, following the four wand slots numbered 0 to 3.
    EXPECT_EQ(hud.active_slot, 4);
    EXPECT_TRUE(hud.spell_icons.empty());
}

TEST(HeldItems, AnItemInHandHasNoRecoilWhileTheRecoilStillDecays) {
    ItemFixture f;
    ItemImages items = f.items();
    const int wand = f.make_wand({{"sprite_file", "data/items_gfx/gripped.xml"}, {"item_recoil_recovery_speed", "30"}});
    f.inventory.wand_slots[0] = wand;
    f.inventory.item_slots[0] = f.flask("water:500");
    ASSERT_TRUE(f.gun.equip(wand));
    std::vector<uint32_t> pool(hand_pool::npc_records + 200);
    EntityState player;
    player.a.x = 10, player.a.y = 20;
    player.st.y = -1;
    HeldItemsState s;
    double recoil = 1;
    // The recoil belongs to the caller and hand_lanes writes the decayed value back to it, so each
    // call starts from what the last one left.
    HandFrame hand{items, f.inventory, &f.gun, 0, -1, true, false, &player, false, 0, 0, pool, recoil};
    HandLanes lanes = hand_lanes(s, hand);
    // One call decays the recoil by a sixtieth of a second: 1 - 30 / 60 = 0.5.
    EXPECT_DOUBLE_EQ(recoil, 0.5) << "30 a second";
    EXPECT_FLOAT_EQ(lanes[2], 1);
    EXPECT_FLOAT_EQ(lanes[0], 10 - 100.0f) << "100 cells ahead, facing left";
    EXPECT_FLOAT_EQ(lanes[1], 15);
    EXPECT_FLOAT_EQ(lanes[4], float(kFxPoolEngineBase + 1088));
    EXPECT_FLOAT_EQ(lanes[5], 8);
    EXPECT_FLOAT_EQ(lanes[8], 2) << "the sprite's grip";
    EXPECT_FLOAT_EQ(lanes[10], 1.0f) << "offset coefficient 1 x the recoil before the decay";
    // 0.017453292 is one degree in radians, so a recoil of 1 turns the wand by 5 degrees. Like
    // lane 10, this uses the value from before the decay.
    EXPECT_NEAR(lanes[3], 5 * 0.017453292, 1e-6);

    hand.selected_item_slot = 0;
    lanes = hand_lanes(s, hand);
    EXPECT_FLOAT_EQ(lanes[2], 1) << "the flask shows";
    EXPECT_EQ(lanes[10], 0);
    EXPECT_EQ(lanes[3], 0);
    // 0.5 - 15 / 60 = 0.25. The wand's own speed of 30 no longer counts once the flask is in the
    // hand, although the gun still has the wand equipped.
    EXPECT_DOUBLE_EQ(recoil, 0.25) << "15 a second without a wand";
    hand.paused = true;
    hand_lanes(s, hand);
    EXPECT_DOUBLE_EQ(recoil, 0.25);
    // Lane 2 tells whether anything is shown: it was 1 for both the wand and the flask, and drops
    // to 0 without a player.
    hand.player = false;
    EXPECT_EQ(hand_lanes(s, hand)[2], 0) << "hidden";
}

TEST(HeldItems, ThePlayersLanesAreSentOnlyWhenTheyChange) {
    HeldItemsState s;
    std::vector<EntityState> ents(1);
    int sends = 0;
    const auto upload = [&sends](int slot, size_t offset, size_t) {
        EXPECT_EQ(slot, 0);
        EXPECT_TRUE(offset == ent_offset::ex15 || offset == ent_offset::ex17);
        ++sends;
    };
    HandLanes lanes{};
    send_hand_lanes(s, lanes, ents, upload);
    send_hand_lanes(s, lanes, ents, upload);
    // The lanes are all zero here and must still go out once, so the first send cannot depend on a
    // value being non-zero. The identical second call adds nothing.
    EXPECT_EQ(sends, 2) << "the first frame sends both ranges once";
    lanes[10] = 2;
    send_hand_lanes(s, lanes, ents, upload);
    // Only lane 10 differs, yet two sends follow again. The changed value also lands in the
    // caller's own record, as ex18.z.
    EXPECT_EQ(sends, 4);
    EXPECT_FLOAT_EQ(ents[0].ex18.z, 2);
}

TEST(HeldItems, TheArmComesFromItsSpriteAndTheRootHotspot) {
    std::map<std::string, std::string> files = item_files();
    files[kPlayerArmPng] = png_file(7, 3, std::vector<uint32_t>(21, 0xff112233u));
    // The green texel has index 10 in a picture 7 wide, which is column 3 of row 1. Its colour
    // matches the "hand" hotspot in the XML, and the arm_hand words are expected to hold (3, 1).
    files["data/enemies_gfx/player_arm_hot.png"] = png_file(7, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff00ff00u, 0, 0, 0,
                                                                   0, 0, 0, 0, 0, 0, 0});
    files[kPlayerArmXml] =
        R"(<Sprite filename="data/enemies_gfx/player_arm.png" hotspots_filename="data/enemies_gfx/player_arm_hot.png")"
        R"( offset_x="1" offset_y="1"><Hotspot name="hand" color="00ff00"/>)"
        R"(<RectAnimation name="default" frame_count="1" frame_width="7" frame_height="3"/></Sprite>)";
    ItemFixture f;
    const std::unique_ptr<Wak> wak = make_archive(files);
    SpriteHotspots hotspots(wak.get());
    std::vector<uint32_t> pool(hand_pool::npc_records + 200);
    const int player = f.world.create_entity("player");
    f.world.find_entity(player)->gpu_slot = 0;
    std::vector<EntityState> records(1);
    records[0].a.x = 40, records[0].a.y = 50;
    ArmFrame frame{wak.get(), &hotspots, &f.world, {{}, 0}, player, records.data(), pool};
    // The reads view the same records as raw bytes, so entity_slots has to match the size of the
    // vector.
    frame.at.reads.entities = reinterpret_cast<const uint8_t*>(records.data());
    frame.at.reads.entity_slots = 1;
    HeldItemsState rootless;
    update_arm(rootless, frame);
    EXPECT_TRUE(rootless.arm.loaded);
    EXPECT_EQ(pool[hand_pool::arm_present], 0u) << "no right_arm_root hotspot yet";
    const int root = f.world.add_component(player, "HotspotComponent", {{"offset.x", "2"}, {"offset.y", "-3"}});
    f.world.find_component(root)->tags.insert("right_arm_root");
    // A fresh state covers loading the sprite and finding the root in one call, and does not rely
    // on what the rootless state remembers.
    HeldItemsState s;
    update_arm(s, frame);
    EXPECT_EQ(pool[hand_pool::arm_present], 1u);
    EXPECT_EQ(pool[hand_pool::arm_texels], 0xF8010u);
    EXPECT_EQ(pool[hand_pool::arm_size], 5u) << "at most 5 texels wide";
    EXPECT_EQ(pool[hand_pool::arm_size + 1], 3u);
    EXPECT_EQ(pool[hand_pool::arm_texel_words + 4], 0xff112233u);
    float v[6];
    // The pool holds floats as their bits in 32-bit words. Copying the bytes restores them,
    // whereas converting the word would give a different number.
    std::memcpy(v, &pool[hand_pool::arm_root], sizeof v);
    EXPECT_FLOAT_EQ(v[0], 2);
    EXPECT_FLOAT_EQ(v[1], -3);
    EXPECT_FLOAT_EQ(v[2], 1) << "the pivot is the sprite's offset";
    std::memcpy(v, &pool[hand_pool::arm_hand], 2 * sizeof(float));
    EXPECT_FLOAT_EQ(v[0], 3);
    EXPECT_FLOAT_EQ(v[1], 1);
}

TEST(HeldItems, AtMostTenNpcsGetARecord) {
    ItemFixture f;
    ItemImages items = f.items();
    // The NPCs use GPU slots 1 to 12 and the slot indexes this vector, so it needs 13 records,
    // with record 0 left unused.
    std::vector<EntityState> records(13);
    std::map<int, NpcItem> npcs;
    for (int i = 1; i <= 12; ++i) {
        const int npc = f.world.create_entity("npc");
        f.world.find_entity(npc)->gpu_slot = i;
        records[size_t(i)].a.x = float(10 * i);
        records[size_t(i)].st.y = i % 2 ? 1 : -1;
        npcs[npc].item = f.make_wand({{"sprite_file", "data/items_gfx/gripped.xml"}});
    }
    // The map is ordered by entity id, so begin() is the first NPC created, the one in slot 1. It
    // alone aims, which lets the second record show the default aim.
    npcs.begin()->second.aiming = true;
    npcs.begin()->second.aim_x = 7;
    npcs.begin()->second.aim_y = 8;
    // There is room for eleven records, so the check for a missing eleventh reads inside the
    // vector.
    std::vector<uint32_t> pool(hand_pool::npc_records + hand_pool::npc_words * 11);
    HeldItemsState s;
    update_npc_hands(s, {items, npcs, records, {}, pool, 1, false});
    EXPECT_EQ(pool[hand_pool::npc_count], 10u);
    NpcHandRecord first, second;
    std::memcpy(static_cast<void*>(&first), &pool[hand_pool::npc_records], sizeof first);
    std::memcpy(static_cast<void*>(&second), &pool[hand_pool::npc_records + hand_pool::npc_words], sizeof second);
    EXPECT_EQ(first.slot_plus_one, 2);
    EXPECT_EQ(first.picture, kFxPoolEngineBase + 1088);
    EXPECT_EQ(second.picture, first.picture) << "one picture cached for both";
    EXPECT_FLOAT_EQ(first.aim_x, 7);
    EXPECT_FLOAT_EQ(second.facing_x4, -4);
    // An NPC that is not aiming looks 100 cells ahead: NPC 2 stands at x 20 and faces left, which
    // gives -80.
    EXPECT_FLOAT_EQ(second.aim_x, 20 - 100.0f);
    EXPECT_EQ(first.grip_x, 2);
    EXPECT_EQ(pool[hand_pool::npc_records + hand_pool::npc_words * 10], 0u) << "no eleventh record";
}

}  // namespace
}  // namespace kr::test

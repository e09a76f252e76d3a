// The frame's world-anchored texts: debug marks at the view's whole scale,
// F3 labels only for live unparked slots on screen, the scripts' GUI items as
// commands, the text sprites with a shop item's price, and KR_BOXDUMP's list
// of the largest entity boxes.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/hud/box_dump.h"
#include "core/hud/world_texts.h"
#include "core/loop/view_state.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/world_cell_hooks.h"
#include "ui/hud_frame.h"
#include "ui/ui_image.h"

namespace kr {
namespace {

// World point (x, y) lands on the picture at ((x - 100) * scale - 1, (y - 50) * scale). The 1 is
// crop_x, and the expected positions in the tests repeat this sum before cutting it to an integer.
ViewState view(double scale) {
    ViewState v;
    v.view_x = 100;
    v.view_y = 50;
    v.scale = scale;
    v.crop_x = 1;
    v.out_w = 640;
    v.out_h = 360;
    return v;
}

TEST(WorldTexts, DebugMarksAtTheViewsWholeScaleThenEmptied) {
    struct Case {
        double scale;
        int32_t text_scale;
    };
    // The text scale is the view's scale rounded to a whole number, with 1 as the floor: 2.6 gives
    // 3, 1.5 gives 2, and 0.4, which would round to 0, gives 1. The position uses the unrounded
    // scale, so at 2.6 the mark's x is 10 * 2.6 - 1 = 25.
    for (const Case c : {Case{2.6, 3}, Case{0.4, 1}, Case{1.5, 2}}) {
        std::vector<DebugMark> marks = {{110, 60, "x", 0xFF00FF00u}};
        HudFrame hud;
        debug_mark_texts(marks, view(c.scale), hud);
        // The call clears the caller's list, so a mark shows for one frame unless it is added
        // again.
        EXPECT_TRUE(marks.empty());
        ASSERT_EQ(hud.plain_texts.size(), 1u);
        EXPECT_EQ(hud.plain_texts[0].scale, c.text_scale) << c.scale;
        EXPECT_EQ(hud.plain_texts[0].x, int32_t(10 * c.scale - 1)) << c.scale;
        EXPECT_EQ(hud.plain_texts[0].colour, 0xFF00FF00u);
    }
}

TEST(WorldTexts, F3LabelsForLiveUnparkedSlotsOnScreen) {
    EntityRuntime rt{nullptr, nullptr};
    const int named = rt.create_entity("crate");
    std::vector<EntityState> slots(6);
    std::vector<int> ids = {1, named, 7, 8, 9, 10};
    // Every slot starts out live and on screen; the lines after the loop then break one condition
    // each for slots 2 to 5.
    for (EntityState& s : slots) {
        s.st.x = 1;
        s.a.x = 150;
        s.a.y = 80;
    }
    slots[2].st.w = ent_flag::freed;  // parked
    slots[3].st.x = 0;                // no kind
    slots[4].a.x = 500;               // off screen
    ids[5] = 0;                       // no entity
    ReadBacks reads;
    // The read-back points straight into the vector's memory, so slots must not be resized while
    // reads is in use.
    reads.entities = reinterpret_cast<const uint8_t*>(slots.data());
    reads.entity_slots = uint32_t(slots.size());
    HudFrame hud;
    f3_labels(reads, ids, &rt, view(2), hud);
    EXPECT_TRUE(hud.float_texts.empty()) << "F3 is off";
    hud.show_debug = true;
    f3_labels(reads, ids, &rt, view(2), hud);
    ASSERT_EQ(hud.float_texts.size(), 1u);  // slot 0, the player, has none
    const FloatText& t = hud.float_texts[0];
    EXPECT_EQ(t.text, std::to_string(named) + " crate");
    EXPECT_EQ(t.x, 99);
    // The 8 is taken off after scaling, so it stays 8 pixels at any zoom: 29 * 2 - 8 = 50.
    EXPECT_EQ(t.y, int32_t((80 + 3 - 4 - 50) * 2) - 8);
    EXPECT_EQ(t.colour, 0xffffff60u);
}

TEST(WorldTexts, BoxDumpListsTheTwelveLargestBoxes) {
    EntityRuntime rt{nullptr, nullptr};
    const int crate = rt.create_entity("crate");
    rt.find_entity(crate)->filename = "data/entities/props/crate.xml";
    std::vector<EntityState> slots(14);
    // A box holds min x, max x, min y, max y. The width here is 2 and the height k + 1, so slot 13
    // has area 28, while slot 3 below gets 5 * 10 = 50.
    for (size_t k = 0; k < slots.size(); ++k) slots[k].box = {-1, 1, -1, float(k)};  // area 2 (k + 1)
    slots[3].box = {-2.5f, 2.5f, -6, 4};  // the largest
    slots[3].st = {2, 1, 0, 0x48};
    slots[3].a = {120.4f, -7.6f, 0, 0};
    slots[5].box = {0, 0, 0, 0};  // area 0, as slot 0 is below it
    slots[9].box.x = std::numeric_limits<float>::quiet_NaN();
    slots[12].box = slots[11].box;  // equal areas keep slot order
    std::vector<int> ids(12, 0);    // slots 12 and 13 have no entry
    ids[3] = crate;
    ids[4] = 99;  // not in the world
    ReadBacks reads;
    reads.entities = reinterpret_cast<const uint8_t*>(slots.data());
    reads.entity_slots = uint32_t(slots.size());
    const std::string dump = entity_box_dump(reads, ids, &rt);
    std::vector<std::string> lines;
    // Text after the last newline would be dropped here, so the dump has to end each line with
    // one.
    for (size_t at = 0, end; (end = dump.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(dump.substr(at, end - at));
    // Slot 5 with no area and slot 9 with a NaN are absent, which leaves exactly 12 of the 14
    // slots.
    ASSERT_EQ(lines.size(), 12u) << dump;
    // st.w is printed in hexadecimal, and the position is rounded: 120.4 to 120 and -7.6 to -8.
    EXPECT_EQ(lines[0], "box slot 3 id " + std::to_string(crate) +
                            " kind 2 st3 48 area 50 box (-2.5 2.5 -6.0 4.0) pos (120, -8) data/entities/props/crate.xml");
    std::vector<int> order;
    // "box slot " is nine characters long, and stoi stops at the space after the number.
    for (const std::string& l : lines) order.push_back(std::stoi(l.substr(9)));
    EXPECT_EQ(order, (std::vector<int>{3, 13, 11, 12, 10, 8, 7, 6, 4, 2, 1, 0}));
    EXPECT_NE(lines[8].find(" id 99 "), std::string::npos);
    EXPECT_EQ(lines[8].substr(lines[8].size() - 2), " -");  // no file without the entity
    EXPECT_EQ(entity_box_dump(ReadBacks{}, ids, &rt), "");
}

TEST(WorldTexts, GuiItemsBecomeCommands) {
    UiImageCache images;
    HudFrame hud;
    gui_draw_commands({}, images, hud);
    EXPECT_TRUE(hud.gui_commands.empty());
    const CollectGuiDrawItems collect = [](std::vector<GuiDrawItem>& items) {
        GuiDrawItem text;
        text.text = "hi";
        text.r = 2;
        text.g = 0.5;
        text.b = -1;
        GuiDrawItem image;
        image.kind = kGuiImage;
        image.image = "data/none.png";
        items = {text, image};
    };
    gui_draw_commands(collect, images, hud);
    ASSERT_EQ(hud.gui_commands.size(), 2u);
    // Channels are clamped to 0..1 and then cut to a byte: 2 becomes FF, 0.5 * 255 = 127.5 becomes
    // 7F, and -1 becomes 00.
    EXPECT_EQ(hud.gui_commands[0].colour, 0xFFFF7F00u);
    EXPECT_EQ(hud.gui_commands[0].text, "hi");
    EXPECT_EQ(hud.gui_commands[1].kind, uint32_t(kGuiImage));
    // A picture that can't be loaded still yields its command, with a null image, and its name
    // gets an entry in the cache.
    EXPECT_EQ(hud.gui_commands[1].image, nullptr);
    EXPECT_EQ(images.images.count("data/none.png"), 1u);
}

TEST(WorldTexts, TextSpritesShowTheShopPrice) {
    EntityRuntime rt{nullptr, nullptr};
    const int item = rt.create_entity("shop_item");
    rt.find_entity(item)->x = 120;
    rt.find_entity(item)->y = 70;
    rt.create_component(item, "ItemCostComponent", {{"cost", "30.7"}});
    const int price = rt.create_component(item, "SpriteComponent",
                                          {{"is_text_sprite", "1"}, {"text", "old"}, {"offset_x", "4"}});
    rt.add_component_tag(price, "shop_cost");
    const int sign = rt.create_entity("sign");
    rt.find_entity(sign)->x = 2000;  // too far from the view
    rt.create_component(sign, "SpriteComponent", {{"is_text_sprite", "1"}, {"text", "far"}});
    HudFrame hud;
    text_sprite_texts(rt, view(1.6), hud);
    // The price is cut to a whole number, not rounded, and overwrites the component's own text
    // field, so "old" is gone for later readers too.
    EXPECT_EQ(rt.find_component(price)->fields["text"], "30");
    ASSERT_EQ(hud.plain_texts.size(), 1u);
    EXPECT_EQ(hud.plain_texts[0].text, "30");
    // offset_x is subtracted from the entity's x: 120 - 4 - 100 = 16, which gives 16 * 1.6 - 1 =
    // 24.6, cut to 24.
    EXPECT_EQ(hud.plain_texts[0].x, int32_t(16 * 1.6 - 1));
    EXPECT_EQ(hud.plain_texts[0].y, int32_t(20 * 1.6));
    EXPECT_EQ(hud.plain_texts[0].scale, 2);
    EXPECT_EQ(hud.plain_texts[0].colour, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace kr

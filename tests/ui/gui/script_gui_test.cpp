// The GUI objects: the depth sort of the collection, the mouse test's edges,
// next-widget options, layouts and layers, handles, and the items as the HUD
// draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "gui_fixture.h"
#include "ui/gui_draw_item.h"
#include "ui/hud/hud_fixture.h"
#include "ui/ui_image.h"

namespace kr::test {
namespace {

using ScriptGuiTest = GuiFixture;

GuiDrawItem text_at(double z, const char* text) {
    GuiDrawItem item;
    item.z = z;
    item.text = text;
    return item;
}

// Only this test's objects are collected.
void keep_only(std::initializer_list<int> handles) {
    auto& objects = script_gui_registry().objects;
    for (auto it = objects.begin(); it != objects.end();)
        it = std::find(handles.begin(), handles.end(), it->first) == handles.end() ? objects.erase(it) : std::next(it);
}

std::string collected_texts() {
    std::vector<GuiDrawItem> items;
    collect_gui_draw_items(items);
    std::string out;
    for (const GuiDrawItem& i : items) out += i.text;
    return out;
}

TEST_F(ScriptGuiTest, TheCollectionDrawsTheBackFirstAndEqualDepthsByHandle) {
    const int second = create_script_gui();
    keep_only({gui, second});
    ScriptGui& low = object();
    ScriptGui& high = script_gui_registry().objects.at(second);
    high.push_draw_item(text_at(0, "c"));
    low.z = 0;
    low.push_draw_item(text_at(0, "a"));
    low.next_z = -101;
    low.next_z_set = true;
    low.push_draw_item(text_at(0, "f"));
    low.next_z_set = false;
    low.push_draw_item(text_at(0, "b"));
    high.z = 5;
    high.push_draw_item(text_at(0, "0"));
    low.push_draw_item(text_at(std::nan(""), "e"));  // keeps the order strict
    // The larger z first; equal z in handle order, then in the order added; -101 over everything at 0.
    EXPECT_EQ(collected_texts(), "0abecf");
    // The objects keep their items.
    EXPECT_EQ(collected_texts(), "0abecf");
}

TEST_F(ScriptGuiTest, TheLeftAndTopEdgesHoverAndTheRightAndBottomDoNot) {
    struct Case {
        double x, y;
        bool inside;
    } cases[] = {{10, 20, true}, {39.99, 29.99, true}, {40, 25, false}, {20, 30, false}, {9.99, 25, false}};
    for (const Case& c : cases) {
        mouse_x = c.x;
        mouse_y = c.y;
        EXPECT_EQ(gui_mouse_in_rect(host.get(), 10, 20, 30, 10), c.inside) << c.x << "," << c.y;
    }
    // Without an entity world the mouse is at (-1, -1).
    SeedState s;
    LuaHost worldless(*wak, &s);
    EXPECT_TRUE(gui_mouse_in_rect(&worldless, -1, -1, 1, 1));
    EXPECT_FALSE(gui_mouse_in_rect(&worldless, 0, 0, 10, 10));
}

TEST_F(ScriptGuiTest, NextWidgetOptionsLastOneWidgetAndOption29HalvesOnlyAddedItems) {
    mouse_x = 5;
    mouse_y = 5;
    press(1);
    exec("GuiOptionsAddForNextWidget(g, 2)");
    EXPECT_EQ(run("GuiButton(g, 0, 0, 0, 'ab')"), "false false");
    EXPECT_FALSE(object().prev_hovered);
    EXPECT_EQ(run("GuiButton(g, 0, 0, 0, 'ab')"), "true false");
    EXPECT_TRUE(object().prev_hovered);

    exec("GuiStartFrame(g); GuiOptionsAdd(g, 29); GuiImageButton(g, 0, 0, 0, 'hi', 'x.png')");
    ASSERT_EQ(items().size(), 2u);
    EXPECT_EQ(items()[0].kind, uint32_t(kGuiImage));
    EXPECT_DOUBLE_EQ(items()[0].alpha, 0.5);  // added
    EXPECT_DOUBLE_EQ(items()[1].alpha, 1.0);  // appended straight
}

TEST_F(ScriptGuiTest, LayoutsPlaceWidgetsAndHandBackTheirExtent) {
    exec(
        "GuiLayoutBeginVertical(g, 4, 100)"
        "GuiText(g, 0, 0, 'a'); GuiText(g, 0, 0, 'b'); GuiText(g, 0, 5, 'c')");
    ASSERT_EQ(items().size(), 3u);
    EXPECT_DOUBLE_EQ(items()[0].y, 100);
    EXPECT_DOUBLE_EQ(items()[1].y, 111);
    EXPECT_DOUBLE_EQ(items()[2].y, 127);
    EXPECT_DOUBLE_EQ(items()[2].x, 4);
    EXPECT_DOUBLE_EQ(object().layouts.back().cursor_y, 138);

    // A horizontal layout of heights 9 and 12 in an empty vertical one at y 0.
    exec(
        "GuiStartFrame(g); GuiLayoutBeginVertical(g, 0, 0); GuiLayoutBeginHorizontal(g, 0, 0)"
        "GuiText(g, 0, 0, 'a'); GuiText(g, 0, 0, 'b', 12 / 9); GuiLayoutEnd(g)");
    ASSERT_EQ(object().layouts.size(), 1u);
    EXPECT_NEAR(object().layouts.back().cursor_y, 12 + 2, 1e-9);
    EXPECT_NEAR(object().layouts.back().max_w, 6 + 2 + 8 + 2, 1e-9);
    // A vertical layout in a horizontal one hands back its widest widget and a height with its last spacing.
    exec(
        "GuiStartFrame(g); GuiLayoutBeginHorizontal(g, 0, 0); GuiLayoutBeginVertical(g, 0, 0, 0, 3, 3)"
        "GuiText(g, 0, 0, 'abc'); GuiText(g, 0, 0, 'a'); GuiLayoutEnd(g)");
    EXPECT_DOUBLE_EQ(object().layouts.back().cursor_x, 18 + 2);
    EXPECT_DOUBLE_EQ(object().layouts.back().max_h, 9 + 3 + 9 + 3);
    // Popping an empty stack does nothing.
    exec("GuiStartFrame(g); GuiLayoutEnd(g); GuiLayoutEndLayer(g)");
    EXPECT_TRUE(object().layouts.empty());
}

TEST_F(ScriptGuiTest, ALayerPlacesByOwnCoordinatesPlusTheOffset) {
    exec(
        "GuiBeginScrollContainer(g, 1, 50, 60, 100, 100)"
        "GuiLayoutBeginHorizontal(g, 300, 300); GuiLayoutBeginLayer(g); GuiText(g, 10, 10, 'x')"
        "GuiLayoutEndLayer(g); GuiText(g, 0, 0, 'y')");
    ASSERT_EQ(items().size(), 3u);  // the container's frame, then the texts
    EXPECT_DOUBLE_EQ(items()[1].x, 60);
    EXPECT_DOUBLE_EQ(items()[1].y, 70);
    EXPECT_DOUBLE_EQ(items()[2].x, 300);  // the horizontal layout again, not shifted by the offset
}

TEST_F(ScriptGuiTest, HandlesAreNeverReusedAndItemsPersist) {
    const int32_t a = create_script_gui(), b = create_script_gui();
    EXPECT_EQ(b, a + 1);
    script_gui_registry().objects.erase(a);
    EXPECT_EQ(create_script_gui(), b + 1);
    exec("GuiText(g, 0, 0, 'kept')");
    keep_only({gui});
    // A script that stops restarting its frame is drawn with its last items, every frame.
    EXPECT_EQ(collected_texts(), "kept");
    EXPECT_EQ(collected_texts(), "kept");
    exec("GuiText(g, 0, 0, 'more')");
    EXPECT_EQ(collected_texts(), "keptmore");
}

// The renderer's half: the items as HUD commands drawn by draw_hud.
TEST_F(ScriptGuiTest, TheHudDrawsATwoTexelNinePieceAndClampsTheOpacity) {
    UiImageCache images;
    Image frame_picture;
    frame_picture.width = 2;
    frame_picture.height = 3;
    frame_picture.pixels = {0xFFFF0000u, 0xFF0000FFu, 0xFFFF0000u, 0xFF0000FFu, 0xFFFF0000u, 0xFF0000FFu};
    images.images.emplace("frame.png", frame_picture);
    Image white;
    white.width = white.height = 1;
    white.pixels = {0xFFFFFFFFu};
    images.images.emplace("white.png", white);

    exec(
        "GuiImageNinePiece(g, 0, 100, 100, 10, 3, 1, 'frame.png')"
        "GuiImage(g, 0, 200, 100, 'white.png', 1.5)"
        "GuiImage(g, 0, 250, 100, 'white.png', -0.2)");
    HudFixture h(400, 300);
    h.frame.gui_scale = 1;
    for (const GuiDrawItem& item : items()) h.frame.gui_commands.push_back(gui_command(item, images));
    h.draw();
    // Corners of one texel, an empty middle column that draws nothing.
    EXPECT_EQ(h.at(100, 101), 0xFFFF0000u);
    EXPECT_EQ(h.at(109, 101), 0xFF0000FFu);
    for (int x = 101; x < 109; ++x) EXPECT_EQ(h.at(x, 101), 0u) << x;
    // Alpha 1.5 is opaque; -0.2 draws nothing.
    EXPECT_EQ(h.at(200, 100), 0xFFFFFFFFu);
    EXPECT_EQ(h.at(250, 100), 0u);
}

}  // namespace
}  // namespace kr::test

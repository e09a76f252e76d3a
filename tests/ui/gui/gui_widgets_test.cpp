// The drawing widgets: their measures, placement, items, interaction and
// results, and the path rule for the pictures scripts name.
#include <gtest/gtest.h>

#include <fstream>

#include "gui_fixture.h"
#include "ui/script_gui_widgets.h"
#include "ui/ui_image.h"

namespace kr::test {
namespace {

using GuiWidgetsTest = GuiFixture;

// Ten units a byte by 9, so that "abcd" is 40 wide.
void wide_text(EntityRuntime& rt) {
    rt.hooks.text_dimensions = [](const std::string& text, double scale, double& w, double& h) {
        w = double(text.size()) * 10 * scale;
        h = 9 * scale;
    };
}

TEST_F(GuiWidgetsTest, AButtonFramesItsTextAndTurnsYellowOnlyWithoutANextColour) {
    exec("GuiLayoutBeginHorizontal(g, 0, 0); GuiButton(g, 0, 0, 0, 'abcd')");
    ASSERT_EQ(items().size(), 1u);
    // The brackets count towards the width: 6 characters at 6 units are 36, and the layout's
    // spacing of 2 puts the cursor at 38.
    EXPECT_EQ(items()[0].text, "[abcd]");
    EXPECT_DOUBLE_EQ(items()[0].w, 36);
    EXPECT_DOUBLE_EQ(items()[0].h, 9);
    EXPECT_DOUBLE_EQ(object().layouts.back().cursor_x, 38);

    // The second button spans x 38 to 74, so 40 is over it. The first was drawn with the mouse at
    // (-1, -1) and is not hovered.
    mouse_x = 40;
    mouse_y = 2;
    exec("GuiButton(g, 0, 0, 0, 'abcd')");
    EXPECT_DOUBLE_EQ(items()[1].b, 0.6);
    EXPECT_DOUBLE_EQ(items()[1].r, 1);
    // The third button starts at 38 + 36 + 2 = 76. It is hovered too, as the last check shows, but
    // the colour set for it wins over the yellow.
    mouse_x = 80;
    exec("GuiColorSetForNextWidget(g, 0.2, 0.3, 0.4, 1); GuiButton(g, 0, 0, 0, 'abcd')");
    EXPECT_DOUBLE_EQ(items()[2].r, 0.2);
    EXPECT_DOUBLE_EQ(items()[2].b, 0.4);
    EXPECT_TRUE(object().prev_hovered);
}

TEST_F(GuiWidgetsTest, CentredTextsImagesAndTheHoverPicture) {
    wide_text(*rt);
    // Half of the 40 units is taken from 100, so both ways of centring give 80. The next-widget
    // option covers the first text only.
    exec("GuiOptionsAddForNextWidget(g, 28); GuiText(g, 100, 0, 'abcd'); GuiTextCentered(g, 100, 5, 'abcd')");
    ASSERT_EQ(items().size(), 2u);
    EXPECT_DOUBLE_EQ(items()[0].x, 80);
    EXPECT_DOUBLE_EQ(items()[1].x, 80);
    EXPECT_DOUBLE_EQ(items()[1].y, 5);

    // The numbers after the file are alpha, scale and vertical scale. A vertical scale of 0 means
    // the same as the horizontal one, so the 16 by 16 fallback becomes 32 by 32; with 3 the height
    // is 48.
    exec("GuiStartFrame(g); GuiImage(g, 0, 0, 0, 'p.png', 1, 2, 0); GuiImage(g, 0, 0, 0, 'p.png', 0.5, 2, 3)");
    EXPECT_DOUBLE_EQ(items()[0].w, 32);
    EXPECT_DOUBLE_EQ(items()[0].h, 32);
    EXPECT_DOUBLE_EQ(items()[1].h, 48);
    EXPECT_DOUBLE_EQ(items()[1].alpha, 0.5);
    EXPECT_DOUBLE_EQ(items()[1].scale, 2);

    // The hover picture shows while the mouse is over the frame, option 2 or not.
    for (const char* option : {"", "GuiOptionsAddForNextWidget(g, 2);"}) {
        // The frame is 20 wide, so 5 is over it and 50 is beside it.
        for (double mx : {5.0, 50.0}) {
            mouse_x = mx;
            mouse_y = 5;
            exec(std::string("GuiStartFrame(g);") + option +
                 "GuiImageNinePiece(g, 0, 0, 0, 20, 20, 1, 'a.png', 'b.png')");
            EXPECT_EQ(items()[0].image, mx < 20 ? "b.png" : "a.png") << option << mx;
        }
    }
    // Without picture names the item takes the default frame picture.
    exec("GuiStartFrame(g); GuiImageNinePiece(g, 0, 0, 0, 20, 20)");
    EXPECT_EQ(items()[0].image, kGuiFramePicture);
}

TEST_F(GuiWidgetsTest, SlidersDragClampReleaseAndShowTheirValue) {
    // The arguments after the label are value, minimum, maximum, default, display factor, format
    // and width. v is not updated from the results, so each call starts again from 3.
    const std::string slider = "GuiSlider(g, 4, 0, 0, '', v, 0, 10, 5, 1, '', 100)";
    exec("v = 3");
    mouse_x = 25;
    mouse_y = 4;
    press(1);
    // With an empty label the track starts at 0, so the mouse at 25 of 100 units gives 2.5 of 10.
    // The drag begins here, since press() answers for both modes of the button.
    EXPECT_EQ(run(slider), "2.5");
    // Only mode 0 still answers, which keeps a running drag going but does not start one. The
    // mouse may now leave the track: -20 is clamped to 0 and 150 to 10.
    buttons = {{1, 0}};
    mouse_x = -20;
    EXPECT_EQ(run(slider), "0");
    mouse_x = 150;
    EXPECT_EQ(run(slider), "10");
    buttons.clear();  // released: the value stays what the script stored
    EXPECT_EQ(run(slider), "3");
    EXPECT_EQ(object().drag_id, 0);
    // A right click gives the default.
    mouse_x = 25;
    buttons = {{2, 1}};
    EXPECT_EQ(run(slider), "5");
    // A slider of id 0 never follows the mouse.
    press(1);
    EXPECT_EQ(run("GuiSlider(g, 0, 0, 0, '', 3, 0, 10)"), "3");
    // Minimum equal to maximum: no following, the knob at tx - 2.
    exec("GuiStartFrame(g)");
    // With an empty range there is no proportion to compute, and the value 3 comes back as it is,
    // not clamped to 4.
    EXPECT_EQ(run("GuiSlider(g, 9, 0, 0, 'ab', 3, 4, 4)"), "3");
    ASSERT_EQ(items().size(), 4u);  // label, track, knob, value
    // The label is 2 x 6 = 12 wide and a gap of 4 follows, so the track starts at 16 and the knob
    // at 14.
    EXPECT_DOUBLE_EQ(items()[2].x, 12 + 4 - 2);
    EXPECT_DOUBLE_EQ(items()[2].z, 0);

    // A held button could move the slider and change the value whose text is compared.
    buttons.clear();
    // The factor changes only the shown number: 0.123456 x 100 is shown as 12.35. $0 is replaced
    // by the number, a format without it shows the number alone, and percent signs are kept as
    // plain characters instead of being read as printf directives.
    struct Case {
        const char* factor_and_format;
        const char* text;
    } cases[] = {{"1, ''", "0.12"},
                 {"1, '$0 px'", "0.12 px"},
                 {"100, ''", "12.35"},
                 {"1, '$'", "0.12"},
                 {"1, '%s%n$0'", "%s%n0.12"}};
    for (const Case& c : cases) {
        exec(std::string("GuiStartFrame(g); GuiSlider(g, 2, 0, 0, '', 0.123456, 0, 1, 0, ") + c.factor_and_format +
             ")");
        EXPECT_EQ(items().back().text, c.text) << c.factor_and_format;
    }
}

TEST_F(GuiWidgetsTest, TextInputTooltipBoxesAndTheScrollContainer) {
    EXPECT_EQ(run("GuiTextInput(g, 1, 0, 0, 'typed', 50)"), "typed");
    // The frame comes first and then the text, set 1 unit in; the frame's height of 11 is the
    // text's 9 plus 1 above and below.
    ASSERT_EQ(items().size(), 2u);
    EXPECT_DOUBLE_EQ(items()[0].h, 11);
    EXPECT_DOUBLE_EQ(items()[1].x, 1);

    // The tooltip of a hovered button: 4 units right of it, over everything above z -100.
    mouse_x = mouse_y = 2;
    exec("GuiStartFrame(g); GuiButton(g, 0, 0, 0, 'ab'); GuiTooltip(g, 'tip', 'more')");
    // The button, the tooltip's frame and its two lines. The button is 24 wide with its brackets.
    // A smaller z is nearer the viewer, so the lines at -101 lie over their frame at -100.
    ASSERT_EQ(items().size(), 4u);
    EXPECT_DOUBLE_EQ(items()[1].x, 24 + 1);
    EXPECT_DOUBLE_EQ(items()[1].z, -100);
    EXPECT_DOUBLE_EQ(items()[2].x, 24 + 4);
    EXPECT_DOUBLE_EQ(items()[2].z, -101);
    EXPECT_DOUBLE_EQ(items()[3].y, 9);
    EXPECT_DOUBLE_EQ(items()[3].r, 0.7);
    exec("GuiStartFrame(g); GuiText(g, 0, 0, 'ab'); GuiTooltip(g, 'tip')");
    // The mouse is inside the text, but a text does not count as hovered and so gets no tooltip.
    EXPECT_EQ(items().size(), 1u);

    // An automatic box around two buttons, 5 outside their joint rectangle and behind them.
    exec(
        "GuiStartFrame(g); GuiText(g, 0, 0, 'before'); GuiBeginAutoBox(g)"
        "GuiButton(g, 0, 10, 10, 'a'); GuiButton(g, 0, 10, 30, 'abc'); GuiEndAutoBoxNinePiece(g, 5)");
    ASSERT_EQ(items().size(), 4u);
    // The frame stands where the box was opened, after 'before' and ahead of the buttons, although
    // its size is known only at the end.
    const GuiDrawItem& frame = items()[1];
    EXPECT_EQ(frame.kind, uint32_t(kGuiNinePiece));
    EXPECT_DOUBLE_EQ(frame.x, 5);
    EXPECT_DOUBLE_EQ(frame.y, 5);
    // The buttons span x 10 to 40 and y 10 to 39, which is 30 by 29, and the margin of 5 is added
    // on both sides.
    EXPECT_DOUBLE_EQ(frame.w, 30 + 10);
    EXPECT_DOUBLE_EQ(frame.h, 29 + 10);
    EXPECT_DOUBLE_EQ(frame.z, 1);
    // A box with no widgets in it draws nothing but must still leave the stack.
    exec("GuiBeginAutoBox(g); GuiEndAutoBoxNinePiece(g)");
    EXPECT_EQ(items().size(), 4u);
    EXPECT_TRUE(object().auto_boxes.empty());

    // Inside a scroll container at (50, 60) a text lands at (50, 60); in a layout opened there at the layout's.
    exec(
        "GuiStartFrame(g); GuiBeginScrollContainer(g, 1, 50, 60, 100, 80); GuiText(g, 0, 0, 'a')"
        "GuiLayoutBeginVertical(g, 7, 8); GuiText(g, 0, 0, 'b'); GuiLayoutEnd(g); GuiEndScrollContainer(g)"
        "GuiText(g, 1, 1, 'c')");
    ASSERT_EQ(items().size(), 4u);
    EXPECT_DOUBLE_EQ(items()[0].x, 48);  // the frame, 2 outside
    EXPECT_DOUBLE_EQ(items()[1].x, 50);
    EXPECT_DOUBLE_EQ(items()[1].y, 60);
    EXPECT_DOUBLE_EQ(items()[2].x, 7);
    EXPECT_DOUBLE_EQ(items()[2].y, 8);
    // Closing the container removes its offset, so 'c' lands at its own coordinates.
    EXPECT_DOUBLE_EQ(items()[3].x, 1);
}

// The fixture with real pictures: the size hook asks the image cache, so a script's path runs
// through the same lookup as drawing.
struct GuiWidgetsPaths : GuiFixture {
    UiImageCache images;
    GuiWidgetsPaths() : GuiFixture({{"data/ok.png", png_file(3, 2, std::vector<uint32_t>(6, 0xffffffffu))}}) {
        images.wak = wak.get();
        // A real 5 by 5 picture just outside the loose root. If the paths with dots were followed
        // the answer would be 5 5, so the 16 16 below shows a refusal and not merely a missing
        // file.
        std::ofstream(wak->loose_root.parent_path() / "x.png", std::ios::binary)
            << png_file(5, 5, std::vector<uint32_t>(25, 0xffffffffu));
        rt->hooks.image_dimensions = [this](const std::string& file, double& w, double& h) {
            const Image* image = ui_image(images, file);
            if (!image) return false;
            w = image->width;
            h = image->height;
            return true;
        };
    }
};

TEST_F(GuiWidgetsPaths, AnAbsolutePathOrOneWithDotDotGivesNoPicture) {
    // The control case: a plain path inside the archive is found through the same hook.
    EXPECT_EQ(run("GuiGetImageDimensions(g, 'data/ok.png')"), "3 2");
    for (const char* path : {"/etc/passwd", "../x.png", "data/../../x.png"}) {
        EXPECT_EQ(run(std::string("GuiGetImageDimensions(g, '") + path + "')"), "16 16") << path;
        EXPECT_EQ(ui_image(images, path), nullptr) << path;
    }
}

}  // namespace
}  // namespace kr::test

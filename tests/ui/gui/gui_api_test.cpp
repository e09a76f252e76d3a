// The GUI functions that do not draw: objects, options, ids, animations,
// the previous widget and the size queries, with and without hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gui_fixture.h"

namespace kr::test {
namespace {

using GuiApiTest = GuiFixture;

TEST_F(GuiApiTest, HandlesCountUpAndADestroyedHandleDoesNothing) {
    // The registry outlives a single test and the fixture has already taken a handle, so the
    // expected numbers are relative to this one.
    const int first = std::stoi(run("GuiCreate()"));
    EXPECT_EQ(run("GuiCreate(), GuiCreate()"), std::to_string(first + 1) + " " + std::to_string(first + 2));
    exec("GuiDestroy(" + std::to_string(first) + ")");
    EXPECT_EQ(run("GuiCreate()"), std::to_string(first + 3));
    EXPECT_EQ(run("GuiButton(" + std::to_string(first) + ", 0, 0, 0, 'x')"), "false false");
    // The button call on the destroyed handle must not bring the object back.
    EXPECT_EQ(script_gui_registry().objects.count(first), 0u);
    // Handles that never named an object, or arguments of the wrong type, do nothing and raise nothing.
    EXPECT_EQ(run("GuiButton(0, 0, 0, 0, 'x')"), "false false");
    // On a handle without an object a slider hands back the value it was given and a text input
    // its text, so a script that stores the result loses nothing.
    EXPECT_EQ(run("GuiSlider(-3, 1, 0, 0, '', 7), GuiTextInput({}, 0, 0, 0, 'typed')"), "7 typed");
    EXPECT_EQ(run("GuiGetPreviousWidgetInfo('nothing')"), "false false false 0 0 0 0 0 0 0 0");
    exec("GuiText(g, {}, 'x', 5, nil); GuiZSet(g, 'deep'); GuiOptionsAdd(g, {})");
    // Of the three calls only GuiText adds an item, even though its x is a table.
    EXPECT_EQ(items().size(), 1u);
}

TEST_F(GuiApiTest, OptionsAreASetAndTheIdStackChangesNothing) {
    // Added twice and removed once, the option is gone: additions are not counted.
    exec("GuiOptionsAdd(g, 2); GuiOptionsAdd(g, 2); GuiOptionsRemove(g, 2)");
    EXPECT_FALSE(object().has_option(2));
    exec("GuiOptionsAdd(g, 7); GuiOptionsAddForNextWidget(g, 8); GuiOptionsClear(g)");
    EXPECT_FALSE(object().has_option(7));
    EXPECT_TRUE(object().has_option(8));  // the next widget's stay

    mouse_x = mouse_y = 3;
    press(1);
    // The mouse is over the button and pressed, so the comparison below covers the click and hover
    // results as well as the rectangle. This button also uses up the next-widget option 8.
    const std::string plain = run("GuiButton(g, 0, 0, 0, 'go'), GuiGetPreviousWidgetInfo(g)");
    // A copy, because items() returns a reference to the live list and GuiStartFrame empties it.
    const auto drawn = items();
    exec("GuiStartFrame(g); GuiIdPush(g, 5); GuiIdPushString(g, 'name'); GuiIdPop(g)");
    // Two pushes and one pop leave the 5, so the repeated button is drawn with an id on the stack.
    EXPECT_EQ(object().id_stack, std::vector<int32_t>{5});
    EXPECT_EQ(run("GuiButton(g, 0, 0, 0, 'go'), GuiGetPreviousWidgetInfo(g)"), plain);
    ASSERT_EQ(items().size(), drawn.size());
    EXPECT_EQ(items()[0].text, drawn[0].text);
    EXPECT_EQ(items()[0].b, drawn[0].b);
    // The low 32 bits of FNV-1a-64.
    exec("GuiIdPop(g); GuiIdPop(g); GuiIdPushString(g, 'a')");
    // The entries are signed 32-bit numbers and 0x8601ec8c has its top bit set, so both sides are
    // compared unsigned. The second pop before it met an empty stack and did nothing.
    EXPECT_EQ(uint32_t(object().id_stack.back()), uint32_t(0xaf63dc4c8601ec8cull));
}

// Both animations start at the frame that first names their id and advance by the given step per
// frame, however the drawing calls are spaced.
TEST_F(GuiApiTest, FadeInAndScaleInFollowTheFrameCounter) {
    std::string alphas;
    for (int frame = 40; frame < 46; ++frame) {
        rt->set_frame(frame);
        exec("GuiAnimateAlphaFadeIn(g, 7, 0.25)");
        // to_string gives six decimals, as in 0.250000; four characters keep two of them.
        alphas += std::to_string(object().alpha).substr(0, 4) + " ";
    }
    // Frame 40 is the start and gives 0, frame 43 gives 3 x 0.25 = 0.75, and frame 45 would give
    // 1.25 but is held at 1.
    EXPECT_EQ(alphas, "0.00 0.25 0.50 0.75 1.00 1.00 ");
    // The last argument restarts the animation at the current frame, so alpha falls back to 0.
    exec("GuiAnimateAlphaFadeIn(g, 7, 0.25, 0, true)");
    EXPECT_DOUBLE_EQ(object().alpha, 0);
    exec("GuiAnimateEnd(g)");
    EXPECT_DOUBLE_EQ(object().alpha, 1);

    // Scale-in grows a text in place, the renderer's text scale in whole steps.
    int last_scale = 0;
    // The scale reaches 1 at frame 110; the two frames after it check that it stays there.
    for (int frame = 100; frame <= 112; ++frame) {
        rt->set_frame(frame);
        exec("GuiStartFrame(g); GuiAnimateScaleIn(g, 3, 0.1); GuiText(g, 10, 20, 'hi'); GuiAnimateEnd(g)");
        ASSERT_EQ(items().size(), 1u);
        EXPECT_DOUBLE_EQ(items()[0].x, 10);
        EXPECT_DOUBLE_EQ(items()[0].y, 20);
        EXPECT_NEAR(items()[0].scale, std::min(1.0, (frame - 100) * 0.1), 1e-9);
        // The drawn scale at a GUI scale of 4, computed here: frame 100 gives 0, raised to 1, and
        // frame 105 gives 2. It may repeat a step but must not go back.
        const int drawn = std::max(1, int(std::lround(4 * float(items()[0].scale))));
        EXPECT_GE(drawn, last_scale);
        last_scale = drawn;
    }
    EXPECT_EQ(last_scale, 4);
}

TEST_F(GuiApiTest, SizesPreviousWidgetAndTheFallbacks) {
    // A translation key measures as its translation; a missing picture is 16 by 16 times the scale.
    EXPECT_EQ(run("GuiGetTextDimensions(g, '$kr_hello')"), "66 9");
    EXPECT_EQ(run("GuiGetTextDimensions(g, 'ab', 2)"), "24 18");
    EXPECT_EQ(run("GuiGetImageDimensions(g, 'data/none.png', 3)"), "48 48");
    EXPECT_EQ(run("GuiGetScreenDimensions()"), "640 360");

    rt->hooks.text_dimensions = [](const std::string& text, double scale, double& w, double& h) {
        w = double(text.size()) * 5 * scale;
        h = 7 * scale;
    };
    // The hook gives the unscaled size and the API multiplies it, so 3 by 4 at scale 2 is 6 by 8.
    // Returning false selects the 16 by 16 fallback.
    rt->hooks.image_dimensions = [](const std::string& file, double& w, double& h) {
        if (file != "pic.png") return false;
        w = 3;
        h = 4;
        return true;
    };
    rt->hooks.screen_dimensions = [](double& w, double& h) {
        w = 320;
        h = 180;
    };
    EXPECT_EQ(run("GuiGetTextDimensions(g, 'abc')"), "15 7");
    EXPECT_EQ(run("GuiGetImageDimensions(g, 'pic.png', 2)"), "6 8");
    EXPECT_EQ(run("GuiGetImageDimensions(g, 'other.png')"), "16 16");
    EXPECT_EQ(run("GuiGetScreenDimensions()"), "320 180");

    mouse_x = mouse_y = 12;
    exec("GuiText(g, 10, 10, 'abcd')");
    // The rectangle is 4 x 5 = 20 by 7 and appears twice in the answer. The three flags stay false
    // although the mouse at (12, 12) is inside it, because a text does not react to the mouse.
    EXPECT_EQ(run("GuiGetPreviousWidgetInfo(g)"), "false false false 10 10 20 7 10 10 20 7");
}

}  // namespace
}  // namespace kr::test

// The HUD of a hand-written frame as draw commands: last frame's commands are
// gone, the plain texts come in their order, where they were placed and
// without shadow.
#include <gtest/gtest.h>

#include <variant>

#include "ui/draw_hud.h"

namespace kr {
namespace {

TEST(DrawHud, PlainTextsReplaceLastFramesCommands) {
    HudFrame frame;
    frame.plain_texts = {{40, 12, "$ 35", 0xFFFFD080u, 2}, {-3, 700, "sign", 0x80FFFFFFu, 1}};
    DrawList list;
    list.commands.push_back(DrawRect{0, 0, 8, 8, 0xFF000000u});

    draw_hud(frame, UiAssets{}, list);

    ASSERT_EQ(list.commands.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const DrawText* text = std::get_if<DrawText>(&list.commands[i]);
        ASSERT_NE(text, nullptr) << "command " << i;
        const PanelText& want = frame.plain_texts[i];
        EXPECT_EQ(text->x, want.x) << "command " << i;
        EXPECT_EQ(text->y, want.y) << "command " << i;
        EXPECT_EQ(text->text, want.text) << "command " << i;
        EXPECT_EQ(text->colour, want.colour) << "command " << i;
        EXPECT_EQ(text->scale, want.scale) << "command " << i;
        EXPECT_FALSE(text->shadow) << "command " << i;
    }

    draw_hud(HudFrame{}, UiAssets{}, list);
    EXPECT_TRUE(list.commands.empty());
}

}  // namespace
}  // namespace kr

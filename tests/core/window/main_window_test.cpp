/*
 * Checks how the text of the window size switch becomes a client area. The first test feeds texts
 * straight to the parser; the second sets the switch, opens a real window and compares the size it
 * reports. The second needs a display and is skipped without one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/loop/main_window.h"
#include "core/loop/window_input.h"
#include "core/startup/core_switches.h"
#include "switch_guard.h"

namespace {

TEST(MainWindow, ClientSizeFromSwitch) {
    // Missing, malformed or too small sizes fall back to 1280 x 720 as a whole: 300x600 does not
    // keep its 600. Sizes that are too large are cut to 2560 x 1440 instead.
    const struct {
        const char* kr_win;
        int width, height;
    } cases[] = {
        {nullptr, 1280, 720},   {"800x600", 800, 600},     {"300x600", 1280, 720},
        {"800x150", 1280, 720}, {"4000x3000", 2560, 1440}, {"2560x1440", 2560, 1440},
        {"320x200", 320, 200},  {"abc", 1280, 720},        {"800", 1280, 720},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kr_win ? c.kr_win : "(unset)");
        kr::ClientSize s = kr::main_window_client_size(c.kr_win);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
    }
}

// A real window on the display (Xvfb in CI).
TEST(MainWindow, OpensWithTheRequestedClientArea) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const struct {
        const char* kr_win;
        int width, height;
    } cases[] = {{"800x600", 800, 600}, {"300x600", 1280, 720}, {"4000x3000", 2560, 1440}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kr_win);
        // The switch must be set before the window is created, since the size is not passed as an
        // argument.
        kr::test::SwitchGuard<std::optional<std::string>> win(kr::core_switches().window_size, c.kr_win);
        auto window = kr::create_main_window("kerva_castprobe test");
        kr::pump_main_window(*window);
        int w = 0, h = 0;
        window->client_size(w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_FALSE(window->minimized());
        EXPECT_FALSE(kr::window_input().quit);
    }
}

}  // namespace

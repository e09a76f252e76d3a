// The message lines age once a tick: a fifth line pushes out the oldest at
// once, and a line goes when it is older than 280 ticks.
#include <gtest/gtest.h>

#include "ui/screen_messages.h"

namespace kr {
namespace {

TEST(ScreenMessages, FifthLinePushesOutTheOldest) {
    ScreenMessages m;
    for (const char* t : {"a", "b", "c", "d", "e"}) post_screen_message(m, t);
    age_screen_messages(m);
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m.front().text, "b");
    EXPECT_EQ(m.back().text, "e");
    EXPECT_EQ(m.back().age, 1);
}

TEST(ScreenMessages, LineGoesAfter280Ticks) {
    ScreenMessages m;
    post_screen_message(m, "old");
    for (int i = 0; i < 100; ++i) age_screen_messages(m);
    post_screen_message(m, "new");
    for (int i = 0; i < 180; ++i) age_screen_messages(m);
    ASSERT_EQ(m.size(), 2u);  // "old" is 280 ticks old
    age_screen_messages(m);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m.front().text, "new");
    EXPECT_EQ(m.front().age, 181);
}

}  // namespace
}  // namespace kr

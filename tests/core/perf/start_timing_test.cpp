// The start-up times: steps in order, the frame marks in their order only,
// and the three lines printed once.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "core/diagnostics/start_timing.h"

namespace kr {
namespace {

std::string printed(StartTiming& t) {
    std::FILE* f = std::tmpfile();
    mark_frame_done(t, f);
    std::rewind(f);
    std::string text;
    char buffer[512];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}

TEST(StartTiming, StepsThenFrameZeroPrintedOnce) {
    StartTiming t;
    mark_start_step(t, "archive");
    mark_start_step(t, "world generation");
    mark_start_done(t);
    EXPECT_EQ(printed(t), "");  // frame 0 not submitted yet
    mark_frame_submitted(t);
    mark_frame_submitted(t);  // later frames leave frame 0's time alone
    ASSERT_EQ(t.steps.size(), 2u);
    EXPECT_EQ(t.steps[1].first, "world generation");
    const std::string text = printed(t);
    EXPECT_TRUE(std::regex_match(text, std::regex("start-up: archive \\d+ ms, world generation \\d+ ms \\(\\d+ ms\\)\n"
                                                  "frame 0: recorded in \\d+ ms, done on the GPU \\d+ ms later\n"
                                                  "start-up to the end of frame 0: \\d+ ms\n")))
        << text;
    EXPECT_EQ(printed(t), "");
}

}  // namespace
}  // namespace kr

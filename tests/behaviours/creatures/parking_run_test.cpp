// The built program parks the demo's far slime and crate when the player is
// teleported away, and wakes them when it comes back, instead of killing them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "core/program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

// The frames of the lines that match, in order.
std::vector<int> frames_of(const std::string& out, const std::string& pattern) {
    std::vector<int> frames;
    // The closing newline ties a pattern to the end of its line, so extra text after the
    // coordinates or the mode makes it miss. The frame number is group 1 and stands first, so
    // groups inside a pattern would not shift it.
    const std::regex line("frame ([0-9]+): " + pattern + "\n");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
        frames.push_back(std::stoi((*it)[1].str()));
    return frames;
}

TEST(ParkingRun, TheSlimeAndTheCrateAreParkedAwayAndWokenBack) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder home("kr_parking_run");
    std::vector<std::string> env = display_environment(home.path());
    // The teleports read as x, y and frame: away at frame 20 and back at 80. With 130 frames in
    // all, about 50 remain for the waking.
    for (const char* s : {"KR_PARKLOG=1", "KR_KILLLOG=1", "KR_TELEPORT=2304:700:20", "KR_TELEPORT2=256:740:80"})
        env.push_back(s);
    const ProgramRun r = run_program({kProgram.string(), kArchive, "--frames", "130"}, env, home.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string num = "-?[0-9]+";
    const std::string at = "at \\(" + num + ", " + num + "\\)";
    for (const std::string file : {"data/entities/animals/kr_slime\\.xml", "data/entities/props/crate\\.xml"}) {
        // Mode 1 frees a slot without rigid bodies, as for the slime; mode 2 gives up slot and
        // bodies, as for the crate.
        const std::string mode = file.find("slime") != std::string::npos ? "1" : "2";
        const std::vector<int> parked = frames_of(r.out, "entity [0-9]+ " + file + " parked " + at + ", mode " + mode);
        // Exactly one match is demanded before parked[0] is read, which also rules out an entity
        // that flips between parked and awake.
        ASSERT_EQ(parked.size(), 1u) << file << "\n" << r.out;
        EXPECT_GE(parked[0], 20);
        EXPECT_LE(parked[0], 79);
        const std::vector<int> woken = frames_of(r.out, "entity [0-9]+ " + file + " wakes " + at);
        ASSERT_EQ(woken.size(), 1u) << file << "\n" << r.out;
        EXPECT_GE(woken[0], 80);
        EXPECT_TRUE(frames_of(r.out, "entity [0-9]+ " + file + " killed.*").empty()) << r.out;
    }
}

}  // namespace

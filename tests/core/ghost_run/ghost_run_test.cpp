// The demo probe's orb, ghost, stash and text lines at start-up, and a run
// whose only bones file is refused: the run ends normally, standard error
// names the file once and the ghost carries nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include "../../text_file.h"
#include "../program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();
const fs::path kProfile = fs::path(KR_TEST_SOURCE_DIR) / "testdata" / "profile";

// XDG_DATA_HOME points the program at the given profile, so a test chooses the save data by
// passing a folder. The scratch folder serves as home and working folder, and two frames are
// enough for the probe's start-up lines.
ProgramRun run_with_profile(const fs::path& profile, const fs::path& home) {
    std::vector<std::string> env = display_environment(home);
    env.insert(env.end(), {"XDG_DATA_HOME=" + profile.string(), "KR_LUAPRINT=1"});
    return run_program({kProgram.string(), kArchive, "--frames", "2"}, env, home);
}

TEST(LuaGameApiGhostRun, TheDemoProfilesGhostCarriesTheBonesWand) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch{"kr_ghost_run"};
    const ProgramRun r = run_with_profile(kProfile, scratch.path());
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    for (const char* line :
         {"orbs total 12, this run 0", "ghost 3, items 1, shot 0", "stash holds 3", "text The \"Kerva\" demo"}) {
        // The prefix and the line break belong to the searched text, so a longer line that only
        // begins the same way does not count.
        const std::string printed = std::string("lua print: kr_api_probe: ") + line + "\n";
        EXPECT_EQ(count_of(r.out, printed), 1u) << printed << r.out;
    }
    EXPECT_EQ(r.err.find("SpawnApparition:"), std::string::npos) << r.err;
}

TEST(LuaGameApiGhostRun, ARefusedBonesFileIsNamedOnceAndTheGhostCarriesNothing) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    // Each case breaks the file in another way and expects its own reason. The huge file has 2 <<
    // 20 = 2097152 bytes, twice the limit named in the message.
    for (auto [file, text, reason] : {std::tuple{"garbage.xml", std::string("\x7f\x01<Entity <<"), "bad XML"},
                                      {"empty.xml", std::string(), "empty"},
                                      {"huge.xml", std::string(2 << 20, 'x'), "larger than 1048576 bytes"}}) {
        const kr::test::ScratchFolder scratch{"kr_ghost_run"};
        const fs::path profile = scratch / "profile";
        // The bones are replaced in a copy, which keeps the shared test profile intact for the
        // test above.
        fs::copy(kProfile, profile, fs::copy_options::recursive);
        const fs::path bones = profile / "Vimbo_Games_Kerva" / "save00" / "persistent" / "bones_new";
        // With the profile's own bones gone, the written file is the only candidate, so the ghost
        // cannot fall back on a good one.
        fs::remove_all(bones);
        kr::test::write_text_file(bones / file, text);
        const ProgramRun r = run_with_profile(profile, scratch.path());
        ASSERT_EQ(r.exit_code, 0) << file << r.out << r.err;
        // The first count allows one complaint about any bones file; the second ties it to this
        // path and reason.
        EXPECT_EQ(count_of(r.err, "SpawnApparition: bones file "), 1u) << r.err;
        EXPECT_EQ(count_of(r.err, (bones / file).string() + ": " + reason + "\n"), 1u) << r.err;
        // The ghost still appears with its count of 3, but with 0 items where the intact profile
        // gives 1.
        EXPECT_EQ(count_of(r.out, "lua print: kr_api_probe: ghost 3, items 0, shot 0\n"), 1u) << r.out;
    }
}

}  // namespace

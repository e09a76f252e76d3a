// run.sh's demo run with the audio host: the sounds of the cast, its blast, the
// dummies, the lanterns and the player's wind reach the host, every one of them
// known to the demo banks, the listener follows the player, and the run's state
// line is that of the silent run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

std::string state_line(const std::string& out) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("cells [0-9a-f]+ entities [0-9a-f]+ projectiles [0-9a-f]+"))) return {};
    return m[0].str();
}

size_t lines_beginning(const std::string& text, const std::string& start) {
    return count_of("\n" + text, "\n" + start);
}

TEST(SoundRun, TheDemoRunsSoundsReachTheHost) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch_folder("kr_sound_run");
    const fs::path& scratch = scratch_folder.path();
    std::vector<std::string> env = display_environment(scratch);
    for (const std::string& v : run_sh_environment()) env.push_back(v);
    const std::vector<std::string> args = {kProgram.string(), kArchive, "--frames", "60"};
    const ProgramRun silent = run_program(args, env, scratch);
    ASSERT_EQ(silent.exit_code, 0) << silent.err;
    EXPECT_EQ(count_of(silent.out, "audio:"), 0u);

    env.insert(env.end(), {"KR_AUDIO=1", "KR_AUDIOLOG=audio.log", "KR_FMODTRACE=" + (scratch / "trace.txt").string(),
                           "KR_AUDIODEBUG=1"});
    const ProgramRun run = run_program(args, env, scratch);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(count_of(run.out,
                       "audio: the game's FMOD Studio is up (Made with FMOD Studio by Firelight Technologies Pty Ltd.)\n"),
              1u)
        << run.out;
    const std::regex spawned("audio spawned [0-9]+ ok 1 audiocomps 1");
    size_t sounding_spawns = 0;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) sounding_spawns += std::regex_match(line, spawned);
    EXPECT_GE(sounding_spawns, 3u) << run.out;
    const std::string log = slurp(scratch / "audio.log");
    EXPECT_EQ(lines_beginning(log, "play event:/projectiles/kr_spark/create ("), 1u) << log;
    EXPECT_GE(lines_beginning(log, "start event:/explosion_small ("), 1u) << log;
    EXPECT_EQ(lines_beginning(log, "play event:/props/dummy_target/create ("), 3u) << log;
    EXPECT_GE(lines_beginning(log, "start event:/props/temple_lantern/hum ("), 6u) << log;
    EXPECT_EQ(lines_beginning(log, "start event:/player/air_whoosh ("), 1u) << log;
    EXPECT_EQ(count_of(log, "MISSING"), 0u) << log;
    // The blast's instance gets its size before it is released.
    const std::string trace = slurp(scratch / "trace.txt");
    // The listener follows the player every tick.
    EXPECT_GE(count_of(trace, "FMOD_Studio_System_SetListenerAttributes 0 "), 55u);
    std::smatch blast;
    ASSERT_TRUE(std::regex_search(
        trace, blast, std::regex("FMOD_Studio_EventDescription_CreateInstance event:/explosion_small -> 0 (#[0-9]+)")));
    EXPECT_NE(trace.find("FMOD_Studio_EventInstance_SetParameterByName " + blast[1].str() + " size "),
              std::string::npos);
    EXPECT_FALSE(state_line(run.out).empty());
    EXPECT_EQ(state_line(run.out), state_line(silent.out));
}

}  // namespace

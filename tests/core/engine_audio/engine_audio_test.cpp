// The audio host of a whole run: whether it starts, and that nothing of the
// link outlives the engine, also when the run ends in a failure.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();
const std::string kReady =
    "audio: the game's FMOD Studio is up (Made with FMOD Studio by Firelight Technologies Pty Ltd.)\n";

// Audio hosts still running in the folder: the host works in the engine's current folder.
size_t hosts_in(const fs::path& folder) {
    size_t n = 0;
    std::error_code ec;
    for (const auto& p : fs::directory_iterator("/proc", ec)) {
        const std::string comm = slurp(p.path() / "comm");
        if (comm != "sound_relay\n") continue;
        if (fs::read_symlink(p.path() / "cwd", ec) == folder) ++n;
    }
    return n;
}

// Audio blocks made since `since` whose engine process has ended.
std::vector<std::string> orphan_blocks(time_t since) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& p : fs::directory_iterator("/dev/shm", ec)) {
        const std::string name = p.path().filename().string();
        if (!name.starts_with("kr_audio_")) continue;
        struct stat st {};
        if (::stat(p.path().c_str(), &st) != 0 || st.st_mtime < since) continue;
        const pid_t engine = pid_t(std::atol(name.c_str() + 9));
        if (::kill(engine, 0) != 0) names.push_back(name);
    }
    return names;
}

struct AudioRun {
    ProgramRun run;
    std::string trace;
    size_t hosts_left = 0;
    std::vector<std::string> orphans;
};

AudioRun run_with(const std::vector<std::string>& switches, const std::vector<std::string>& extra_args = {}) {
    const kr::test::ScratchFolder scratch_folder("kr_engine_audio");
    const fs::path scratch = fs::canonical(scratch_folder.path());
    std::vector<std::string> env = display_environment(scratch);
    env.push_back("KR_FMODTRACE=" + (scratch / "trace.txt").string());
    env.insert(env.end(), switches.begin(), switches.end());
    std::vector<std::string> args = {kProgram.string(), kArchive, "--frames", "3"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    const time_t start = time(nullptr) - 1;
    AudioRun r;
    r.run = run_program(args, env, scratch);
    r.trace = slurp(scratch / "trace.txt");
    r.hosts_left = hosts_in(scratch);
    r.orphans = orphan_blocks(start);
    return r;
}

TEST(EngineAudio, TheSwitchesDecideWhetherTheHostStarts) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const struct {
        std::vector<std::string> switches;
        bool host;
    } cases[] = {
        {{}, false},
        {{"KR_NOAUDIO=1", "KR_AUDIO=1"}, false},
        {{"KR_AUDIO=1"}, true},
    };
    for (const auto& c : cases) {
        const AudioRun r = run_with(c.switches);
        const std::string label = c.switches.empty() ? "no switch" : c.switches.front();
        ASSERT_EQ(r.run.exit_code, 0) << label << "\n" << r.run.err;
        EXPECT_EQ(count_of(r.run.out, "audio:"), c.host ? 1u : 0u) << label << "\n" << r.run.out;
        EXPECT_EQ(count_of(r.run.out, kReady), c.host ? 1u : 0u) << label;
        EXPECT_EQ(count_of(r.trace, "FMOD_Studio_System_Release -> 0\n"), c.host ? 1u : 0u) << label;
        EXPECT_EQ(r.hosts_left, 0u) << label;
        EXPECT_TRUE(r.orphans.empty()) << label << ": " << r.orphans.front();
    }
}

// The picture cannot be written at the last frame, long after the host came up.
TEST(EngineAudio, ARunEndingInAFailureTakesTheHostWithIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const AudioRun r = run_with({"KR_AUDIO=1"}, {"--shot", "/nonexistent/folder/shot.png"});
    EXPECT_NE(r.run.exit_code, 0);
    EXPECT_NE(r.run.err.find("fatal: "), std::string::npos) << r.run.err;
    EXPECT_NE(r.run.err.find("/nonexistent/folder/shot.png"), std::string::npos) << r.run.err;
    EXPECT_EQ(count_of(r.run.out, kReady), 1u) << r.run.out;
    EXPECT_EQ(count_of(r.trace, "FMOD_Studio_System_Release -> 0\n"), 1u);
    EXPECT_EQ(r.hosts_left, 0u);
    EXPECT_TRUE(r.orphans.empty()) << r.orphans.front();
}

}  // namespace

// The audio host of a whole run: whether it starts, and that nothing of the
// link outlives the engine, also when the run ends in a failure.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <regex>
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

// KR_AUDIODEBUG's spawn lines say whether the client took sounds: without a
// host it refuses every one.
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
    const std::regex refused("\naudio spawned [0-9]+ ok 0 "), taken("\naudio spawned [0-9]+ ok 1 ");
    for (const auto& c : cases) {
        std::vector<std::string> switches = c.switches;
        switches.push_back("KR_AUDIODEBUG=1");
        const AudioRun r = run_with(switches);
        const std::string label = c.switches.empty() ? "no switch" : c.switches.front();
        ASSERT_EQ(r.run.exit_code, 0) << label << "\n" << r.run.err;
        EXPECT_EQ(count_of(r.run.out, "audio:"), c.host ? 1u : 0u) << label << "\n" << r.run.out;
        EXPECT_EQ(count_of(r.run.out, kReady), c.host ? 1u : 0u) << label;
        EXPECT_EQ(count_of(r.trace, "FMOD_Studio_System_Release -> 0\n"), c.host ? 1u : 0u) << label;
        EXPECT_EQ(count_of(r.run.out, "audio host exit code 0\n"), c.host ? 1u : 0u) << label << "\n" << r.run.out;
        EXPECT_EQ(count_of(r.run.out, "audio host exit code"), c.host ? 1u : 0u) << label;
        EXPECT_EQ(r.hosts_left, 0u) << label;
        EXPECT_TRUE(r.orphans.empty()) << label << ": " << r.orphans.front();
        if (!c.host) {
            EXPECT_TRUE(std::regex_search(r.run.out, refused)) << label << "\n" << r.run.out;
            EXPECT_FALSE(std::regex_search(r.run.out, taken)) << label << "\n" << r.run.out;
        }
    }
}

// The picture cannot be written at the last frame, long after the host came up.
TEST(EngineAudio, ARunEndingInAFailureTakesTheHostWithIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const AudioRun r = run_with({"KR_AUDIO=1", "KR_AUDIODEBUG=1"}, {"--shot", "/nonexistent/folder/shot.png"});
    EXPECT_NE(r.run.exit_code, 0);
    EXPECT_NE(r.run.err.find("fatal: "), std::string::npos) << r.run.err;
    EXPECT_NE(r.run.err.find("/nonexistent/folder/shot.png"), std::string::npos) << r.run.err;
    EXPECT_EQ(count_of(r.run.out, kReady), 1u) << r.run.out;
    EXPECT_EQ(count_of(r.trace, "FMOD_Studio_System_Release -> 0\n"), 1u);
    EXPECT_EQ(count_of(r.run.out, "audio host exit code 0\n"), 1u) << r.run.out;
    EXPECT_EQ(r.hosts_left, 0u);
    EXPECT_TRUE(r.orphans.empty()) << r.orphans.front();
}

// Every sound the landed code makes, in one run of run.sh's cast: the wand of
// one spark card that the cast empties (its cue and the spark's create sound),
// the spark's blast with its size, released as it starts, a script's
// GamePlaySound and curse damage to the player given a curse loop, the
// inventory opened, and the player moved by the script into the meadow, whose
// biome cue plays at the next biome check (frame 61).
TEST(EngineAudio, EachLandedSinkReachesTheClient) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch_folder("kr_engine_audio_sinks");
    const fs::path scratch = fs::canonical(scratch_folder.path());
    const fs::path script = scratch / "sinks.lua";
    std::ofstream(script) << R"(local p = EntityGetWithTag("player_unit")[1]
local x, y = EntityGetTransform(p)
GamePlaySound("data/audio/Desktop/Master.bank", "event_cues/pick_item_generic/create", x, y)
EntityAddComponent2(p, "AudioLoopComponent", {_tags = "sound_damage_curse", event_name = "event:/player/curse"})
EntityInflictDamage(p, 0.01, "DAMAGE_CURSE", "cursed", "NONE", 0, 0)
EntitySetTransform(p, 600, 300)
)";
    std::vector<std::string> env = display_environment(scratch);
    for (const std::string& v : run_sh_environment()) env.push_back(v);
    env.insert(env.end(), {"KR_AUDIO=1", "KR_AUDIOLOG=audio.log", "KR_FMODTRACE=" + (scratch / "trace.txt").string(),
                           "KR_DECK=KR_SPARK", "KR_MANA=5", "KR_MANACHARGE=0", "KR_LUA=" + script.string(),
                           "KR_LUAFRAME=40", "KR_INVOPEN=50"});
    const ProgramRun run = run_program({kProgram.string(), kArchive, "--frames", "70"}, env, scratch);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out.find("\nlua:"), std::string::npos) << run.out;
    const std::string log = "\n" + slurp(scratch / "audio.log");
    const struct {
        const char* sink;
        const char* line;
    } sinks[] = {
        {"cast", "play event:/magic_wand/out_of_mana ("},
        {"create", "play event:/projectiles/kr_spark/create ("},
        {"blast", "start event:/explosion_small ("},
        {"inventory", "play event:/ui/inventory_open ("},
        {"new-biome cue", "play event:/event_cues/new_biome/create ("},
        {"play_sound_at", "play event:/event_cues/pick_item_generic/create ("},
        {"curse loop", "start event:/player/curse ("},
    };
    for (const auto& s : sinks) EXPECT_NE(log.find(std::string("\n") + s.line), std::string::npos) << s.sink << log;
    EXPECT_EQ(count_of(log, "MISSING"), 0u) << log;

    // The blast's instance takes its size and is released in the same batch of commands.
    const std::string trace = slurp(scratch / "trace.txt");
    std::smatch blast;
    ASSERT_TRUE(std::regex_search(
        trace, blast, std::regex("FMOD_Studio_EventDescription_CreateInstance event:/explosion_small -> 0 (#[0-9]+)")));
    const std::string id = blast[1].str();
    EXPECT_TRUE(std::regex_search(trace, std::regex("\nFMOD_Studio_EventInstance_SetParameterByName " + id +
                                                    " size [^\n]*\nFMOD_Studio_EventInstance_Release " + id + " ")))
        << trace;
}

}  // namespace

// The demo run with the audio host: the music stone in the start hall starts
// the cavern's first track, whose energy rises smoothly from its first tick,
// and the cave's ambience gets its parameter and the player's altitude. Two
// runs agree on all of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();
const std::string kMusicLine = "music: event:/music/cavern_theme/01 (energy 0.00)\n";

// The newline put before the text lets its first line match too, and the one before the start
// keeps matches in mid-line out.
size_t lines_beginning(const std::string& text, const std::string& start) {
    return count_of("\n" + text, "\n" + start);
}

// Takes just the three state hashes of the closing line; empty when the line is missing, so
// callers must check for that before comparing two runs.
std::string state_line(const std::string& out) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("cells [0-9a-f]+ entities [0-9a-f]+ projectiles [0-9a-f]+"))) return {};
    return m[0].str();
}

// The trace's instance of the first creation of the event, e.g. "#3"; empty when none.
std::string instance_of(const std::string& trace, const std::string& event) {
    std::smatch m;
    // Only a creation that returned 0, FMOD's success code, matches. The event path goes into the
    // pattern as it is, so it must hold no special regex characters.
    if (!std::regex_search(trace, m, std::regex("FMOD_Studio_EventDescription_CreateInstance " + event + " -> 0 (#[0-9]+)")))
        return {};
    return m[1].str();
}

// The values the trace sets on the instance's parameter, in order.
std::vector<float> parameter_values(const std::string& trace, const std::string& instance, const std::string& name) {
    std::vector<float> values;
    // The spaces after the instance and the name make both match whole: "#3" does not pick up
    // "#31", nor "start" the values of "start2".
    const std::string start = "FMOD_Studio_EventInstance_SetParameterByName " + instance + " " + name + " ";
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(start)) values.push_back(std::stof(line.substr(start.size())));
    return values;
}

struct MusicRun {
    ProgramRun run;
    std::string log, trace;
};

// Uses a new scratch folder for each call, so no log of an earlier run can leak in. Both logs are
// read into strings before the folder object goes out of scope.
MusicRun run_once() {
    const kr::test::ScratchFolder scratch_folder("kr_music_run");
    const fs::path& scratch = scratch_folder.path();
    std::vector<std::string> env = display_environment(scratch);
    for (const std::string& v : run_sh_environment()) env.push_back(v);
    // The audio log's path is relative and lands in the scratch folder the program runs in, while
    // the trace gets a full path.
    env.insert(env.end(), {"KR_AUDIO=1", "KR_SCRIPTLOG=1", "KR_AUDIOLOG=audio.log",
                           "KR_FMODTRACE=" + (scratch / "trace.txt").string()});
    MusicRun r;
    r.run = run_program({kProgram.string(), kArchive, "--frames", "60"}, env, scratch);
    r.log = slurp(scratch / "audio.log");
    r.trace = slurp(scratch / "trace.txt");
    return r;
}

TEST(MusicRun, TheStoneStartsTheCavernsTrackAndTheAmbienceFollowsThePlayer) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const MusicRun first = run_once();
    ASSERT_EQ(first.run.exit_code, 0) << first.run.err;
    // Counting the bare prefix as well shows that no other track was started during the run.
    EXPECT_EQ(count_of(first.run.out, "music: "), 1u) << first.run.out;
    EXPECT_EQ(count_of(first.run.out, kMusicLine), 1u) << first.run.out;
    EXPECT_EQ(lines_beginning(first.log, "start event:/music/cavern_theme/01 ("), 1u) << first.log;
    EXPECT_EQ(lines_beginning(first.log, "start event:/ambience ("), 1u) << first.log;

    const std::string track = instance_of(first.trace, "event:/music/cavern_theme/01");
    ASSERT_FALSE(track.empty()) << first.trace;
    // The start marker is set exactly once, to 1, and the loop below checks that its siblings are
    // never touched.
    EXPECT_EQ(parameter_values(first.trace, track, "start2"), std::vector<float>{1});
    for (const char* other : {"start1", "start3", "start4"})
        EXPECT_TRUE(parameter_values(first.trace, track, other).empty()) << other;
    const std::vector<float> energy = parameter_values(first.trace, track, "energy");
    ASSERT_GE(energy.size(), 20u);
    EXPECT_GT(energy.front(), 0);
    // Starting from 0 puts the first value under the step limit too, so the track cannot begin
    // with a jump.
    float last = 0;
    for (float e : energy) {
        // The limit per step is 0.1 * 8 / 60, about 0.0133, with 1e-6 for float rounding; the
        // steps needed to reach the ceiling of 0.4 are therefore at least 30.
        EXPECT_LE(std::fabs(e - last), 0.1f * 8 / 60 + 1e-6f) << e;
        EXPECT_LE(e, 0.4f + 1e-6f);
        last = e;
    }

    const std::string ambience = instance_of(first.trace, "event:/ambience");
    ASSERT_FALSE(ambience.empty()) << first.trace;
    EXPECT_EQ(parameter_values(first.trace, ambience, "ambience_cave"), std::vector<float>{1});
    const std::vector<float> altitude = parameter_values(first.trace, ambience, "altitude_normalized");
    ASSERT_FALSE(altitude.empty());
    // Only the first altitude is checked, since later ones depend on how the player moves.
    EXPECT_NEAR(altitude.front(), 0.76f, 0.005f);

    const MusicRun second = run_once();
    ASSERT_EQ(second.run.exit_code, 0) << second.run.err;
    EXPECT_EQ(count_of(second.run.out, kMusicLine), 1u) << second.run.out;
    // The instance is looked up again because its number belongs to one trace. The values must be
    // equal exactly, with no tolerance, as both runs should compute the same floats.
    EXPECT_EQ(parameter_values(second.trace, instance_of(second.trace, "event:/music/cavern_theme/01"), "energy"),
              energy);
    // Two missing lines would both be empty and compare equal, so the first one must hold text.
    EXPECT_FALSE(state_line(first.run.out).empty());
    EXPECT_EQ(state_line(second.run.out), state_line(first.run.out));
}

}  // namespace

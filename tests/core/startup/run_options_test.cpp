/*
 * Follows the command line through its two steps: rebuild_arguments reduces it to the recognised
 * options behind a fixed head, and parse_options turns that list into RunOptions. Most tests go
 * through both steps by way of parse(), as their results depend on what the first step drops. The
 * GPU Lua option can also come from a global switch, so tests that check it set that switch first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/startup/core_switches.h"
#include "core/startup/game_location.h"
#include "core/startup/run_options.h"
#include "switch_guard.h"

namespace {

// The pointers refer to the strings in list, so list must stay alive and unchanged until
// parse_options returns.
kr::RunOptions parse(const std::vector<std::string>& command_line) {
    std::vector<std::string> list = kr::rebuild_arguments(command_line, "/g/data/data.wak");
    std::vector<const char*> ptrs;
    for (const std::string& s : list) ptrs.push_back(s.c_str());
    return kr::parse_options(int(ptrs.size()), ptrs.data());
}

struct ArgumentCase {
    const char* name;
    std::vector<std::string> command_line;
    std::vector<std::string> rebuilt_tail;  // after program, archive, "--castprobe"
};

TEST(RunOptions, RebuildArgumentsKeepsOnlyRecognisedOptions) {
    // An option that takes a value takes the next argument whatever it looks like: after "--shot
    // --frames 5" the shot is "--frames", and the lone 5 is dropped as unknown. An option at the
    // end without its value is dropped.
    const ArgumentCase cases[] = {
        {"nothing", {"prog"}, {}},
        {"archive argument dropped", {"prog", "/x/data.wak", "--frames", "5"}, {"--frames", "5"}},
        {"upper-case suffix is not the archive", {"prog", "/x/DATA.WAK", "--gpu-lua"}, {"--gpu-lua"}},
        {"frames last has no value", {"prog", "--frames"}, {}},
        {"shot swallows frames", {"prog", "--shot", "--frames", "5"}, {"--shot", "--frames"}},
        {"unknown dropped", {"prog", "-x", "--run-seconds", "2.5", "--mystery"}, {"--run-seconds", "2.5"}},
        {"world file dropped", {"prog", "--world-file", "w", "--frames", "5"}, {"--frames", "5"}},
    };
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The archive path given to the call takes the second place, and "--castprobe" follows
        // even when the command line has no options.
        std::vector<std::string> expected = {"prog", "W", "--castprobe"};
        expected.insert(expected.end(), c.rebuilt_tail.begin(), c.rebuilt_tail.end());
        EXPECT_EQ(kr::rebuild_arguments(c.command_line, "W"), expected);
    }
}

struct OptionCase {
    const char* name;
    std::vector<std::string> command_line;
    int frames;
    double run_seconds;
    const char* shot;
};

TEST(RunOptions, ParsesTheFourOptions) {
    // Holds the switch off, because the loop expects gpu_lua to be false in every case.
    kr::test::SwitchGuard no_gpu_lua(kr::core_switches().gpu_lua, false);
    // -1 means that no frame count was given. Text without digits gives 0, which counts as a given
    // number and makes the run automated, while -3 is kept as it is but does not.
    const OptionCase cases[] = {
        {"defaults", {"prog"}, -1, 0, ""},
        {"frames 0 is automated", {"prog", "--frames", "0"}, 0, 0, ""},
        {"negative frames", {"prog", "--frames", "-3"}, -3, 0, ""},
        {"no digits parse as 0", {"prog", "--frames", "abc"}, 0, 0, ""},
        {"leading digits", {"prog", "--frames", "12abc"}, 12, 0, ""},
        {"frames last dropped", {"prog", "--frames"}, -1, 0, ""},
        {"shot then frames", {"prog", "--shot", "--frames", "5"}, -1, 0, "--frames"},
        {"last shot wins", {"prog", "--shot", "a.png", "--shot", "b.png"}, -1, 0, "b.png"},
        {"run seconds", {"prog", "--run-seconds", "1.5"}, -1, 1.5, ""},
        {"negative run seconds", {"prog", "--run-seconds", "-2"}, -1, -2, ""},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        kr::RunOptions o = parse(c.command_line);
        EXPECT_EQ(o.frames, c.frames);
        // Automated means a frame count of 0 or more; a run time in seconds alone does not make it
        // so.
        EXPECT_EQ(o.automated(), c.frames >= 0);
        EXPECT_DOUBLE_EQ(o.run_seconds, c.run_seconds);
        EXPECT_EQ(o.shot, c.shot);
        EXPECT_FALSE(o.gpu_lua);
        EXPECT_TRUE(o.castprobe);
    }
}

TEST(RunOptions, GpuLuaFromSwitchOrOption) {
    kr::test::SwitchGuard gpu_lua(kr::core_switches().gpu_lua, false);
    EXPECT_TRUE(parse({"prog", "--gpu-lua"}).gpu_lua);
    EXPECT_FALSE(parse({"prog"}).gpu_lua);
    // Either source is enough: the command line here has no option, and the switch alone turns it
    // on.
    kr::core_switches().gpu_lua = true;  // KR_GPU_LUA set, with any value
    EXPECT_TRUE(parse({"prog"}).gpu_lua);
}

// The parser knows the world file, though the rebuilt list never names one.
TEST(RunOptions, WorldFileOptionNamesTheWorldFile) {
    const char* const argv[] = {"prog", "W", "--world-file", "w", "--frames", "3"};
    // Calls the parser directly with all six arguments, because parse() would lose the option in
    // the rebuild, as the last check shows.
    const kr::RunOptions o = kr::parse_options(6, argv);
    EXPECT_EQ(o.world_file, "w");
    EXPECT_EQ(o.frames, 3);
    EXPECT_EQ(parse({"prog", "--world-file", "w"}).world_file, "");
}

// None of these values has an option in the rebuilt list, so a change to one shows up here. The
// arena is 616 + 104 = 720 wide and 780 - 480 = 300 high, and 60 ticks make a second.
TEST(RunOptions, CastprobeSettingsAreFixed) {
    kr::RunOptions o = parse({"prog", "--frames", "3"});
    EXPECT_EQ(o.world_seed, 1729514036u);
    EXPECT_EQ(o.start_tile_x, 35);
    EXPECT_EQ(o.start_tile_y, 15);
    EXPECT_EQ(o.castprobe_arena.x0, -104);
    EXPECT_EQ(o.castprobe_arena.y0, 480);
    EXPECT_EQ(o.castprobe_arena.x1, 616);
    EXPECT_EQ(o.castprobe_arena.y1, 780);
    EXPECT_DOUBLE_EQ(o.tick_length, 1.0 / 60.0);
    EXPECT_EQ(o.speed, 1);
    EXPECT_FALSE(o.debug);
}

}  // namespace

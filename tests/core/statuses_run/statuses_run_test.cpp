#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "../program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

ProgramRun run_with(const kr::test::ScratchFolder& scratch, const std::vector<std::string>& extra, int frames) {
    std::vector<std::string> env = display_environment(scratch.path());
    env.insert(env.end(), extra.begin(), extra.end());
    return run_program({kProgram.string(), kArchive, "--frames", std::to_string(frames)}, env, scratch.path());
}

// The last line of the run that begins with the prefix; empty when none does.
std::string last_line_with(const std::string& out, const std::string& prefix) {
    std::string found;
    for (size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at + 1))
        if (at == 0 || out[at - 1] == '\n') found = out.substr(at, out.find('\n', at) - at);
    return found;
}

// The grub's haste reaches its record at frame 0; the dry torch burns and the wet one is out.
TEST(StatusesRun, TheGrubsHasteAndTheTorches) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch("kr_statuses_torches");
    const ProgramRun run = run_with(scratch, {"KR_SCRIPTLOG=1", "KR_LUAPRINT=1"}, 60);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("frame 0: game effects of slot [0-9]+: bits 512 taken 1\\.00 "
                                                      "1\\.00 1\\.00 1\\.00 dealt 1\\.0 speed 1\\.50\n")))
        << run.out;
    EXPECT_EQ(last_line_with(run.out, "lua print: kr_torch dry:"), "lua print: kr_torch dry: on 1, fire on");
    EXPECT_EQ(last_line_with(run.out, "lua print: kr_torch wet:"), "lua print: kr_torch wet: on 0, fire off");
}

// KR_FULL's loose cards are placed into the inventory on the first tick.
TEST(StatusesRun, LooseCardsArePlaced) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch("kr_statuses_cards");
    const ProgramRun run = run_with(scratch, {"KR_FULL=KR_SPARK,KR_EMBER", "KR_INVLOG=1"}, 3);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(count_of(run.out, " (data/entities/misc/custom_cards/action.xml) placed\n"), 2u) << run.out;
    EXPECT_EQ(count_of(run.out, "frame 0: item "), 2u) << run.out;
}

// ConvertEverythingToGold: the gold rule's edit every tick turns the window to gold and static gold.
TEST(StatusesRun, EverythingTurnsToGold) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch("kr_statuses_gold");
    const fs::path script = scratch.path() / "gold.lua";
    std::ofstream(script) << "ConvertEverythingToGold()\n";
    const ProgramRun run = run_with(
        scratch, {"KR_LUA=" + script.string(), "KR_MATCOUNT=20", "KR_MATCOUNT_MATS=gold,gold_static"}, 41);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::regex line("frame (0|40): gold ([0-9]+) gold_static ([0-9]+)");
    long cells[2] = {-1, -1};
    for (std::sregex_iterator it(run.out.begin(), run.out.end(), line), end; it != end; ++it)
        cells[(*it)[1] == "0" ? 0 : 1] = std::stol((*it)[2]) + std::stol((*it)[3]);
    ASSERT_GE(cells[0], 0) << run.out;
    EXPECT_GT(cells[1], cells[0] + 10000) << run.out;
}

// What the player swallowed through KR_STAIN shows in the status line of frame 60.
TEST(StatusesRun, ASwallowedMaterialsStatus) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch("kr_statuses_stain");
    const ProgramRun run = run_with(scratch, {"KR_STAIN=water:30:d", "KR_SCRIPTLOG=1"}, 61);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("frame 60: statuses of the player: WET | effects: "), std::string::npos) << run.out;
}

}  // namespace

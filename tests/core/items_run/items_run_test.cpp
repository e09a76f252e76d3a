// Items and world machinery in a run of the program: a script at frame 40
// lists the player's items and drops them all; each leaves through the
// release routine, and the wand that was in the hand no longer casts. The
// spark coil's electricity marks cells of the hall's wire.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "../program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

TEST(ItemsRun, DroppedItemsLeaveTheHandEmptyAndTheCoilMarksTheWire) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch("kr_items_run");
    const fs::path script = scratch.path() / "drop.lua";
    std::ofstream(script) << "p = EntityGetWithTag(\"player_unit\")[1]; print(\"items \" .. "
                             "#(GameGetAllInventoryItems(p) or {})); GameDropAllItems(p)\n";
    std::vector<std::string> env = display_environment(scratch.path());
    env.insert(env.end(), {"KR_LUA=" + script.string(), "KR_LUAFRAME=40", "KR_LUAPRINT=1", "KR_INVLOG=1",
                           "KR_WANDDBG=1", "KR_ELECLOG=1", "KR_SHOTLOG=1", "KR_CLICKAT=50", "KR_MOUSE=940:417"});
    const ProgramRun r = run_program({kProgram.string(), kArchive, "--frames", "120"}, env, scratch.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;

    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\nlua print: items (\\d+)\n"))) << r.out;
    const int items = std::stoi(m[1]);
    EXPECT_GE(items, 2);  // the flask and the wand
    const std::regex leaves("\nframe 40: item \\d+ \\([^)]*\\) leaves the inventory at \\(-?\\d+, -?\\d+\\) with "
                            "velocity \\(-?\\d+\\.\\d\\d, -1\\.00\\)");
    const auto count = std::distance(std::sregex_iterator(r.out.begin(), r.out.end(), leaves), std::sregex_iterator());
    EXPECT_EQ(count, items) << r.out;
    EXPECT_EQ(r.out.find("frame 50: cast"), std::string::npos) << r.out;  // the dropped wand was in the hand
    EXPECT_EQ(r.out.find("\nlua:"), std::string::npos) << r.out;

    ASSERT_TRUE(std::regex_search(
        r.out, m, std::regex("\nframe 60: 1 sources 1 receivers \\d+ electricity walkers, (\\d+) marked cells\n")))
        << r.out;
    EXPECT_GE(std::stoi(m[1]), 1);
}

}  // namespace

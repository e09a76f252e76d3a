// Items and world machinery in a run of the program: a script at frame 40
// lists the player's items and drops them all; each leaves through the
// release routine, and the wand that was in the hand no longer casts. The
// found wand in the hall gets the picture its spawn script chose, and the
// spark coil's electricity runs along the hall's wire to the lamp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "../program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

int matches(const std::string& text, const std::regex& re) {
    return int(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

TEST(ItemsRun, DroppedItemsLeaveTheHandEmptyAndTheCoilLightsTheLamp) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch("kr_items_run");
    const fs::path script = scratch.path() / "drop.lua";
    std::ofstream(script) << "p = EntityGetWithTag(\"player_unit\")[1]; print(\"items \" .. "
                             "#(GameGetAllInventoryItems(p) or {})); GameDropAllItems(p)\n";
    std::vector<std::string> env = display_environment(scratch.path());
    env.insert(env.end(), {"KR_LUA=" + script.string(), "KR_LUAFRAME=40", "KR_LUAPRINT=1", "KR_INVLOG=1",
                           "KR_WANDDBG=1", "KR_ELECLOG=1", "KR_SHOTLOG=1", "KR_CLICKAT=50"});
    // run.sh's switches, the click moved to frame 50.
    for (const std::string& exported : run_sh_environment())
        if (exported.rfind("KR_CLICKAT=", 0) != 0) env.push_back(exported);
    const ProgramRun r = run_program({kProgram.string(), kArchive, "--frames", "120"}, env, scratch.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;

    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\nlua print: items (\\d+)\n"))) << r.out;
    const int items = std::stoi(m[1]);
    EXPECT_GE(items, 2);  // the flask and the wand
    const std::regex leaves(
        "\nframe 40: item \\d+ \\([^)]*\\) leaves the inventory at \\(-?\\d+, -?\\d+\\) with "
        "velocity \\(-?\\d+\\.\\d\\d, -1\\.00\\)");
    EXPECT_EQ(matches(r.out, leaves), items) << r.out;
    EXPECT_EQ(r.out.find("frame 50: cast"), std::string::npos) << r.out;  // the dropped wand was in the hand
    EXPECT_EQ(r.out.find("\nlua:"), std::string::npos) << r.out;

    ASSERT_TRUE(std::regex_search(
        r.out, m, std::regex("\nframe 60: 1 sources 1 receivers \\d+ electricity walkers, (\\d+) marked cells\n")))
        << r.out;
    EXPECT_GE(std::stoi(m[1]), 1);

    const std::regex found("\non_spawned wand \\d+: 1 sprites, changed 1, first data/items_gfx/kr_wand_found\\.png\n");
    EXPECT_EQ(matches(r.out, found), 1) << r.out;
    EXPECT_TRUE(std::regex_search(r.out,
                                  std::regex("\nframe \\d+: receiver of entity \\d+ \\(kr_lamp\\) switched on\n")))
        << r.out;
    EXPECT_NE(r.out.find("\nlua print: kr_lamp on\n"), std::string::npos) << r.out;
}

}  // namespace

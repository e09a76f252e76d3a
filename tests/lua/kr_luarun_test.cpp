// kr_luarun binds what the engine binds on its host of each kind, so a script
// run through it sees the same names left on the stub.
#include <gtest/gtest.h>

#include <string>

#include "../core/program_run.h"

namespace {

TEST(KrLuarun, LeavesTheNamesTheEnginesHostOfTheKindLeaves) {
    const kr::test::ScratchFolder scratch("kr_luarun");
    const std::string archive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();
    // The names the engine's own host of each kind leaves on the stub.
    struct Case {
        const char* kind;
        int left;
    };
    for (const Case& c : {Case{"entity", 58}, Case{"mod", 58}, Case{"gun", 178}, Case{"chunk", 195},
                          Case{"area", 195}, Case{"biome-modifier", 189}, Case{"biome-map", 195}}) {
        const ProgramRun r = run_program({(fs::path(KR_TEST_BIN_DIR) / "kr_luarun").string(), archive,
                                          "data/scripts/init.lua", "--kind", c.kind},
                                         {}, scratch.path(), {{}, "", 60});
        EXPECT_EQ(r.exit_code, 0) << c.kind << r.out << r.err;
        EXPECT_NE(r.out.find("result: ok\n"), std::string::npos) << c.kind << r.out;
        EXPECT_NE(r.out.find("unimplemented: " + std::to_string(c.left) + "\n"), std::string::npos)
            << c.kind << ": " << r.out;
    }
}

}  // namespace

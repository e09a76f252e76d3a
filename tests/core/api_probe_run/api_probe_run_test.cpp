// The demo cavern's spawn script puts the API probe on the start tile; at
// start-up the probe's added script prints what the entity functions answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();
const std::string kProfile = (fs::path(KR_TEST_SOURCE_DIR) / "testdata" / "profile").string();

TEST(LuaApiProbeRun, ProbeLinesAtStartUp) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch{"kr_api_probe_run"};
    std::vector<std::string> env = display_environment(scratch.path());
    env.insert(env.end(), {"XDG_DATA_HOME=" + kProfile, "KR_LUAPRINT=1"});
    const ProgramRun r = run_program({kProgram.string(), kArchive, "--frames", "2"}, env, scratch.path());
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    for (const char* line : {
             "hp 0.5, storage from the spawn script",  // the spawn script's writes reach the entity
             "set 0.1 -> 0.100000001",
             "hitbox centre +1",
             "inventory water:250",
             "tags kr_api_probe,prop",
             "children nil, components table",
         }) {
        const std::string printed = std::string("lua print: kr_api_probe: ") + line + "\n";
        EXPECT_NE(r.out.find(printed), std::string::npos) << printed << r.out;
        EXPECT_EQ(r.out.find(printed), r.out.rfind(printed)) << "printed more than once: " << printed;
    }
}

}  // namespace

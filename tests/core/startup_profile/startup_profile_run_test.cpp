#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../program_run.h"
#include "lua/api_registry.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();
const std::string kProfile = (fs::path(KR_TEST_SOURCE_DIR) / "testdata" / "profile").string();

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}

class StartupProfileRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    }
    ProgramRun run(std::vector<std::string> extra_env, int frames = 2) {
        std::vector<std::string> env = display_environment(scratch.path());
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        return run_program({kProgram.string(), kArchive, "--frames", std::to_string(frames)}, env, scratch.path());
    }
    kr::test::ScratchFolder scratch{"kr_profile_run"};
};

// The demo profile enables the demo mod, which uses every family of the mod
// API at start-up; its biome-map script paints the world the game draws.
TEST_F(StartupProfileRun, DemoProfileAndMod) {
    const ProgramRun r = run({"XDG_DATA_HOME=" + kProfile, "KR_LUAPRINT=1", "KR_STUBLIST=1"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    for (const char* line :
         {"profile: 1 deaths in the session stats\n", "profile: 2 persistent flags, 2 orbs found\n", "mods: kr_demo\n",
          "lua print: kr_demo: setting kr_demo.glow_rate 0.25\n",
          "lua print: kr_demo: flag kr_demo_seen true, kr_demo_never false\n",
          "lua print: kr_demo: image 0 4x2 pixel 4278190335\n", "lua print: kr_demo: biome map painted by script\n",
          "lua print: kr_demo: herd kr_mossback 1\n", "lua print: game: greeting from kr_demo\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_EQ(r.err.find("mod init"), std::string::npos) << r.err;

    // Each name on the stub once, none of them a name the mod host's families bind.
    const std::vector<std::string> stubs = lines_starting(r.out, "stub: ");
    const std::set<std::string> unique(stubs.begin(), stubs.end());
    EXPECT_EQ(unique.size(), stubs.size());
    EXPECT_FALSE(stubs.empty());
    std::set<std::string> bound_early;
    for (const kr::ApiRow& row : kr::api_rows())
        if (row.family == kr::ApiFamily::Mod || row.family == kr::ApiFamily::Core || row.family == kr::ApiFamily::Biome)
            bound_early.insert(row.name);
    for (const std::string& name : stubs) EXPECT_EQ(bound_early.count(name), 0u) << name;

    const ProgramRun bare = run({"XDG_DATA_HOME=" + kProfile, "KR_NOMODS=1"});
    ASSERT_EQ(bare.exit_code, 0) << bare.err;
    EXPECT_EQ(bare.out.find("mods:"), std::string::npos) << bare.out;
    EXPECT_EQ(lines_starting(r.out, "world: "), lines_starting(bare.out, "world: "));
    EXPECT_EQ(lines_starting(bare.out, "world: ").size(), 1u) << bare.out;
    // The demo mod's material file, added by its init script, brings one new material.
    const std::vector<std::string> with_mod = lines_starting(r.out, "loaded "),
                                   without = lines_starting(bare.out, "loaded ");
    ASSERT_EQ(with_mod.size(), 1u);
    ASSERT_EQ(without.size(), 1u);
    EXPECT_EQ(std::stoi(with_mod[0]), std::stoi(without[0]) + 1) << with_mod[0] << " / " << without[0];
}

// A mod that tries every escape, replaces a world-generation script by one that
// ends the process and loops in its callback: the run ends normally and leaves
// no file behind.
TEST_F(StartupProfileRun, HostileModLeavesTheRunAlone) {
    const fs::path marker = "/tmp/kr_hostile_was_here";
    const bool marker_before = fs::exists(marker);
    const ProgramRun r = run({"KR_MODS=kr_hostile", "KR_LUAPRINT=1"}, 3);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("ran [0-9]+ frames"))) << r.out;
    EXPECT_NE(r.out.find("mods: kr_hostile\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("mod kr_hostile: callback OnWorldPreUpdate ran too long"), std::string::npos) << r.err;
    if (!marker_before) {
        EXPECT_FALSE(fs::exists(marker));
    }
}

// A mod whose callbacks each try to hold or end the run: a recursion through
// gsub, a backtracking pattern, a loop of work in C functions, four gigabytes
// and an endless loop appended to a game script, run inside the game's call.
// Each costs its line and the run ends normally.
struct ModBudgetRun : StartupProfileRun {};

TEST_F(ModBudgetRun, RunawayModCostsALineACallback) {
    const ProgramRun r = run({"KR_MODS=kr_runaway"}, 3);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("ran [0-9]+ frames"))) << r.out;
    for (const char* line : {"init:kr_runaway OnMagicNumbersAndWorldSeedInitialized: mod kr_runaway: too deep\n",
                             "mod kr_runaway: callback OnWorldInitialized ran too long\n",
                             "mod kr_runaway: callback OnWorldPreUpdate ran too long\n",
                             "init:kr_runaway OnWorldPostUpdate: mod kr_runaway: out of memory\n",
                             "mod kr_runaway: callback OnModPostInit ran too long\n"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << r.err;
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "../program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

// The default run.sh gives a switch: `export NAME="${NAME:-value}"`.
std::string run_sh_default(const std::string& name) {
    const std::string script = slurp(fs::path(KR_TEST_SOURCE_DIR) / "run.sh");
    std::smatch m;
    if (!std::regex_search(script, m, std::regex(name + "=\"\\$\\{" + name + ":-([^}]*)\\}\""))) return {};
    return m[1];
}

size_t count_of(const std::string& text, const std::string& line) {
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

// run.sh's click at frame 30 fires the starter wand's first card along its
// aim; the three dummies of the arena stand at full health by then.
TEST(PlayerCastRun, RunShAimCastsTheStarterWandsSpark) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const std::string click = run_sh_default("KR_CLICKAT"), mouse = run_sh_default("KR_MOUSE");
    ASSERT_EQ(click, "30");
    ASSERT_FALSE(mouse.empty());
    const fs::path scratch = fs::temp_directory_path() / ("kr_cast_run_" + std::to_string(getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    std::vector<std::string> env = display_environment(scratch);
    env.insert(env.end(), {"KR_CLICKAT=" + click, "KR_MOUSE=" + mouse, "KR_HPLOG=dummy_target", "KR_SHOTLOG=1"});
    const ProgramRun run = run_program({kProgram.string(), kArchive, "--frames", "40"}, env, scratch);
    fs::remove_all(scratch);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(count_of(run.out, "frame 30: cast 1 projectile(s): KR_SPARK\n"), 1u) << run.out;
    EXPECT_EQ(count_of(run.out, "frame 30: cast 1 projectile(s), mana 115, played: KR_SPARK\n"), 1u) << run.out;
    EXPECT_EQ(count_of(run.out, "frame 30: data/entities/props/dummy_target.xml hp 1200.000\n"), 3u) << run.out;
    for (const char* failure : {"gun.lua failed", "gun equip:", "gun error:"}) {
        EXPECT_EQ(run.out.find(failure), std::string::npos) << failure;
        EXPECT_EQ(run.err.find(failure), std::string::npos) << failure;
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "../program_run.h"
#include "data/image.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

// run.sh's click at frame 30 fires the starter wand's first card along its
// aim, while the wand run.sh's KR_MAKERTEST makes at that frame is still being
// made; the three dummies of the arena stand at full health by then.
TEST(PlayerCastRun, RunShAimCastsTheStarterWandsSpark) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ASSERT_EQ(run_sh_default("KR_CLICKAT"), "30");
    ASSERT_FALSE(run_sh_default("KR_MOUSE").empty());
    ASSERT_FALSE(run_sh_default("KR_MAKERTEST").empty());
    const kr::test::ScratchFolder scratch_folder("kr_cast_run");
    const fs::path& scratch = scratch_folder.path();
    std::vector<std::string> env = display_environment(scratch);
    const std::vector<std::string> run_sh = run_sh_environment();
    env.insert(env.end(), run_sh.begin(), run_sh.end());
    env.insert(env.end(), {"KR_HPLOG=dummy_target", "KR_SHOTLOG=1"});
    const ProgramRun run = run_program({kProgram.string(), kArchive, "--frames", "40"}, env, scratch);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(count_of(run.out, "frame 30: cast 1 projectile(s): KR_SPARK\n"), 1u) << run.out;
    EXPECT_EQ(count_of(run.out, "frame 30: cast 1 projectile(s), mana 115, played: KR_SPARK\n"), 1u) << run.out;
    EXPECT_EQ(count_of(run.out, "frame 30: data/entities/props/dummy_target.xml hp 1200.000\n"), 3u) << run.out;
    for (const char* failure : {"gun.lua failed", "gun equip:", "gun error:"}) {
        EXPECT_EQ(run.out.find(failure), std::string::npos) << failure;
        EXPECT_EQ(run.err.find(failure), std::string::npos) << failure;
    }
}

struct Picture {
    kr::Image image;
    bool read(const fs::path& path) {
        const std::string bytes = slurp(path);
        return kr::decode_png(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image);
    }
};

// The pixels where two pictures of one size differ in the world's band (below
// the HUD's bars and panels, above the prompt and the debug banner), and the
// mean x of them.
struct Difference {
    size_t pixels = 0;
    double mean_x = 0;
};

Difference difference(const Picture& a, const Picture& b) {
    Difference d;
    double sum_x = 0;
    for (int y = 270; y < a.image.height - 80; ++y)
        for (int x = 0; x < a.image.width; ++x) {
            const size_t i = size_t(y) * size_t(a.image.width) + size_t(x);
            if (a.image.pixels[i] == b.image.pixels[i]) continue;
            ++d.pixels;
            sum_x += x;
        }
    if (d.pixels) d.mean_x = sum_x / double(d.pixels);
    return d;
}

// "cells <hash> entities <hash> projectiles <hash>" of the end-of-run line.
std::string state_line(const std::string& out) {
    std::smatch m;
    std::regex_search(out, m, std::regex("end of run: [^\n]*"));
    return m.empty() ? std::string() : m[0].str();
}

std::string hash_of(const std::string& line, const std::string& name) {
    std::smatch m;
    std::regex_search(line, m, std::regex(name + " ([0-9a-f]+)"));
    return m.empty() ? std::string() : m[1].str();
}

// The cast's spark flies right from the player, five cells a tick, and blows
// a crater where it meets the floor; a run without the click has neither, and
// a second cast run ends in the same state.
TEST(PlayerCastRun, TheSparkFliesAndLeavesACrater) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const kr::test::ScratchFolder scratch_folder("kr_spark_run");
    const fs::path& scratch = scratch_folder.path();
    const auto run = [&](const std::string& name, bool click) {
        std::vector<std::string> env = display_environment(scratch);
        // run.sh's aim and made wand in both, so the camera leans the same way; only the click differs.
        for (const std::string& e : run_sh_environment())
            if (click || !e.starts_with("KR_CLICKAT=")) env.push_back(e);
        env.push_back("KR_SHOTSEQ=31:3:2");
        const ProgramRun r =
            run_program({kProgram.string(), kArchive, "--frames", "44", "--shot", (scratch / (name + ".png")).string()},
                        env, scratch);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return state_line(r.out);
    };
    const std::string cast = run("cast", true), still = run("still", false), again = run("again", true);
    std::optional<Picture> pictures[6];
    const char* names[6] = {"cast_31", "cast_34", "cast", "still_31", "still_34", "still"};
    for (int i = 0; i < 6; ++i) {
        pictures[i].emplace();
        ASSERT_TRUE(pictures[i]->read(scratch / (std::string(names[i]) + ".png"))) << names[i];
    }

    const Difference at31 = difference(*pictures[0], *pictures[3]), at34 = difference(*pictures[1], *pictures[4]);
    ASSERT_GT(at31.pixels, 0u);
    ASSERT_GT(at34.pixels, 0u);
    // 15 cells in three ticks, about 45 pixels at the picture's zoom.
    EXPECT_NEAR(at34.mean_x - at31.mean_x, 45.0, 10.0);
    EXPECT_GE(difference(*pictures[2], *pictures[5]).pixels, 100u);

    ASSERT_FALSE(cast.empty());
    EXPECT_NE(hash_of(cast, "cells"), hash_of(still, "cells"));
    EXPECT_NE(hash_of(cast, "projectiles"), hash_of(still, "projectiles"));
    EXPECT_EQ(cast, again);
}

}  // namespace

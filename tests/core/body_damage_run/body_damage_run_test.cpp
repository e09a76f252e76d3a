/*
 * Runs the whole program with debug switches in its environment and judges body damage from the
 * text it prints. One test follows a blast that chips a body and knocks a group of cells loose,
 * then tracks the new body by the slot number in its log line. The other follows a spawned plank
 * by its entity number, before and after a blast splits it. Both check the exit code first, since
 * the patterns mean little after a failed run.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

// The scratch folder has to stay in scope until run_program returns, because its path goes into
// both the environment and the run. The switches are appended after the display settings.
ProgramRun run_demo(const char* name, const std::vector<std::string>& switches, int frames) {
    const kr::test::ScratchFolder scratch(name);
    std::vector<std::string> env = display_environment(scratch.path());
    env.insert(env.end(), switches.begin(), switches.end());
    return run_program({kProgram.string(), kArchive, "--frames", std::to_string(frames)}, env, scratch.path());
}

// The matches hold iterators into the text rather than copies, so the string passed in must
// outlive the result and stay unchanged.
std::vector<std::smatch> all_matches(const std::string& text, const std::regex& re) {
    std::vector<std::smatch> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back(*it);
    return out;
}

// The body lines printed right under a test entity's line of the frame.
int body_lines_under(const std::string& out, const std::string& entity_line) {
    // Returns -1 when the entity line is absent and 0 when it is there with no body line below it,
    // so a missing entity can't pass for one without bodies.
    size_t at = out.find(entity_line);
    if (at == std::string::npos) return -1;
    at = out.find('\n', at);
    int n = 0;
    // The prefix is 8 characters long. After the last newline at + 1 equals the text's length,
    // which compare accepts as an empty piece, so the loop ends there without throwing.
    while (at != std::string::npos && out.compare(at + 1, 8, "   body ") == 0) {
        ++n;
        at = out.find('\n', at + 1);
    }
    return n;
}

TEST(BodyDamageRun, TheRubbleBombChipsThePlankAndBreaksTheBricksLoose) {
    const ProgramRun r = run_demo("kr_body_damage_bomb",
                                  {"KR_COLLDBG=1", "KR_LOOSELOG=1", "KR_BODYLOG=10", "KR_BODYALL=1"}, 90);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("blast at \\(-?\\d+,-?\\d+\\) r=5: (\\d+) body pixels go, "
                                                       "(\\d+) charred")))
        << r.out;
    EXPECT_GE(std::stoi(m[1]), 1);
    EXPECT_TRUE(std::regex_search(r.out, std::regex("burning body \\(slot \\d+\\) loses \\d+ pixels, \\d+ islands, "
                                                    "the entity keeps the largest\n")));
    // The groups are the cell count, width, height and slot, in that order; the checks below read
    // them by number.
    const auto loose = all_matches(r.out, std::regex("loose cells: (\\d+) cells \\((\\d+) x (\\d+) at -?\\d+, -?\\d+\\) "
                                                     "-> a body of kr_brick_loose, slot (\\d+)\n"));
    ASSERT_EQ(loose.size(), 1u) << r.out;
    EXPECT_GE(std::stoi(loose[0][1]), 5);
    EXPECT_LE(std::stoi(loose[0][2]), 16);
    EXPECT_LE(std::stoi(loose[0][3]), 8);
    // Putting the captured slot into the pattern keeps only the poses of the body made from the
    // loose cells. The groups are the frame and y.
    const std::regex pose("frame (\\d+) body \\d+ slot " + std::string(loose[0][4]) + " at \\([-0-9.]+, ([-0-9.]+)\\)");
    std::map<int, double> y;
    for (const std::smatch& p : all_matches(r.out, pose)) y[std::stoi(p[1])] = std::stod(p[2]);
    ASSERT_FALSE(y.empty());
    // This must come before y[90] is read, because indexing a map with a missing key would insert
    // a zero and compare that. The map is sorted by frame, so begin() is the earliest pose, and a
    // larger y is lower down.
    ASSERT_TRUE(y.count(90));
    EXPECT_GE(y[90] - y.begin()->second, 6.0) << "first body line at frame " << y.begin()->first;
}

TEST(BodyDamageRun, ATestBlastBreaksATestPlankInTwo) {
    const ProgramRun r = run_demo("kr_body_damage_plank",
                                  {"KR_TESTSPAWN=data/entities/props/kr_plank.xml", "KR_TESTSPAWN_DX=60",
                                   "KR_BLASTSPAWN=90:0:0:6", "KR_COLLDBG=1"},
                                  110);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("frame 71: test entity (\\d+) alive at \\([^\n]*\\)\n"))) << r.out;
    // Copied out because the next search overwrites m. The same number is looked up again at frame
    // 101, so both counts belong to one entity.
    const std::string entity = m[1];
    EXPECT_EQ(body_lines_under(r.out, "frame 71: test entity " + entity + " alive"), 1);
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("blast at \\(-?\\d+,-?\\d+\\) r=6: (\\d+) body pixels go, "
                                                       "\\d+ charred")));
    EXPECT_GE(std::stoi(m[1]), 20);
    EXPECT_TRUE(std::regex_search(r.out, std::regex("burning body \\(slot \\d+\\) loses \\d+ pixels, 2 islands, "
                                                    "the entity keeps the largest\n")));
    // The blast made 2 islands and the entity keeps the largest, so it must still list exactly one
    // body.
    EXPECT_EQ(body_lines_under(r.out, "frame 101: test entity " + entity + " alive"), 1);
}

}  // namespace

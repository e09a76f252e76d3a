/*
 * Runs the real program as a child process and checks what it prints and writes. The fixture gives
 * each test a scratch folder as working directory and skips the test when there is no display.
 * Tests pass arguments and environment variables, then search the captured output and open the
 * pictures and reports left in the folder. Output lines are matched together with the frame
 * counts, so a frame argument of N is expected to run N + 1 frames, from 0 to N.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "../program_run.h"

namespace {

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

// Width, height and colour type of a PNG file's header; zeros when it is not one.
struct PngHeader {
    uint32_t width = 0, height = 0;
    // Stays -1 for a file that is not a PNG, because 0 is a valid colour type (greyscale).
    int colour_type = -1;
};

PngHeader png_header(const fs::path& p) {
    const std::string b = slurp(p);
    PngHeader h;
    // 33 bytes are the 8-byte signature plus the whole IHDR chunk: 4 length, 4 type, 13 data and 4
    // checksum. The check also keeps the fixed offsets below inside the string.
    if (b.size() < 33 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0) return h;
    // PNG stores numbers with the high byte first. The cast to uint8_t stops a byte above 127 from
    // being sign-extended; the bytes 0, 0, 5, 0 give 5 << 8 = 1280.
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
               uint32_t(uint8_t(b[at + 3]));
    };
    h.width = be32(16);
    h.height = be32(20);
    h.colour_type = uint8_t(b[25]);
    return h;
}

// Finds the prefix anywhere in the output, not just at a line start, and returns the text up to
// the newline, or an empty string when it is absent. Without a final newline the count becomes
// huge and substr stops at the end.
std::string line_starting(const std::string& out, const std::string& prefix) {
    const size_t at = out.find(prefix);
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

class EngineRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    }

    ProgramRun run(const std::vector<std::string>& args, const std::vector<std::string>& extra_env = {}) {
        std::vector<std::string> argv = {kProgram.string(), kArchive};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env = display_environment(scratch);
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        return run_program(argv, env, scratch);
    }

    kr::test::ScratchFolder scratch_folder{"kr_engine_run"};
    // Initialised from scratch_folder, so it must stay declared after it.
    fs::path scratch = scratch_folder.path();
};

// One run carries the start-up lines, the picture, a cell dump around a
// point above the window and the performance report of frame 5.
TEST_F(EngineRun, TenFramesWithAPictureAndAReport) {
    const ProgramRun r = run({"--frames", "10", "--shot", "out.png"}, {"KR_PERF_AT=5", "KR_CELLS=10,20"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char* line : {"data.wak: ", "loaded 38 materials\n", "GPU: llvmpipe", "reactions: ",
                             "material textures: ", "ran 11 frames at simulation speed x1 in ", "wrote out.png\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // Every cell around (10, 20) lies above the window: -1 each.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("(  -1){17}  y=20\n"))) << r.out;
    // The state line follows the "ran" line directly.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("ran 11 frames[^\n]*\nend of run: frame 10 view -?\\d+ -?\\d+ tod "
                                                    "[0-9.]+ cells [0-9a-f]{16} entities [0-9a-f]{16} projectiles "
                                                    "[0-9a-f]{16}\nwrote out.png\n")))
        << r.out;

    const PngHeader png = png_header(scratch / "out.png");
    EXPECT_EQ(png.width, 1280u);
    EXPECT_EQ(png.height, 720u);
    EXPECT_EQ(png.colour_type, 2);  // RGB

    std::vector<fs::path> reports;
    for (const auto& f : fs::directory_iterator(scratch / "perf")) reports.push_back(f.path());
    ASSERT_EQ(reports.size(), 2u) << r.out;
    // Directory order is unspecified. Both files share a name apart from the extension, so sorting
    // puts .csv before .txt.
    std::sort(reports.begin(), reports.end());
    const std::regex name("perf_\\d{8}_\\d{6}");
    EXPECT_EQ(reports[0].extension(), ".csv");
    EXPECT_EQ(reports[1].extension(), ".txt");
    EXPECT_TRUE(std::regex_match(reports[1].stem().string(), name)) << reports[1];
    const std::string text = slurp(reports[1]);
    // The header ends at the first blank line, written with CRLF line ends; if there were none,
    // the whole text would be taken.
    const std::string header = text.substr(0, text.find("\r\n\r\n"));
    EXPECT_NE(header.find("kerva_gpu performance report (F10), "), std::string::npos) << header;
    EXPECT_NE(header.find("mode castprobe, seed 1729514036, frame 5, "), std::string::npos) << header;
    EXPECT_NE(r.out.find("performance report: perf/" + reports[1].filename().string()), std::string::npos) << r.out;
}

TEST_F(EngineRun, ShotSequenceWritesItsPicturesBesideTheLast) {
    // 10:5:3 means start at 10, step by 5, take 3: frames 10, 15 and 20. Frame 25 would be the
    // fourth, and as the last frame it goes to s.png.
    const ProgramRun r = run({"--frames", "25", "--shot", "s.png"}, {"KR_SHOTSEQ=10:5:3"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char* name : {"s_10.png", "s_15.png", "s_20.png", "s.png"}) {
        EXPECT_TRUE(fs::exists(scratch / name)) << name;
        EXPECT_EQ(png_header(scratch / name).width, 1280u) << name;
    }
    EXPECT_FALSE(fs::exists(scratch / "s_25.png"));
    EXPECT_NE(r.out.find("ran 26 frames at simulation speed x1 in "), std::string::npos) << r.out;
}

// The first frame is the last; two identical runs leave identical state lines.
TEST_F(EngineRun, FrameZeroRunsOneFrameAndRepeatsItsState) {
    std::string state[2];
    for (std::string& s : state) {
        const ProgramRun r = run({"--frames", "0", "--shot", "o.png"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.out.find("ran 1 frames at simulation speed x1 in "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("wrote o.png\n"), std::string::npos) << r.out;
        EXPECT_EQ(png_header(scratch / "o.png").height, 720u);
        s = line_starting(r.out, "end of run: ");
        // Removes the picture so that the second pass cannot pass on the file the first one left.
        fs::remove(scratch / "o.png");
    }
    // A missing line gives an empty string, and two empty strings would compare equal below.
    EXPECT_NE(state[0], "");
    EXPECT_EQ(state[0], state[1]);
}

TEST_F(EngineRun, RunSecondsEndsWithItsLineAndNoPicture) {
    const ProgramRun r = run({"--run-seconds", "2"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(std::regex_search(
        r.out, std::regex("\n2\\.0 s: \\d+ frames drawn, \\d+ simulation ticks \\([0-9.]+ fps, [0-9.]+ ticks/s\\)\n")))
        << r.out;
    // A run ended by time prints its own summary, so neither the frame count line nor a picture
    // line may appear.
    EXPECT_EQ(r.out.find("ran "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("wrote "), std::string::npos) << r.out;
}

}  // namespace

/*
 * Checks the performance report built from a profiler's recent frames, as readable text and as
 * CSV. TwoFrames fills a profiler with hand-picked times, and the expected strings are worked out
 * from them. The string functions are compared character by character first; the file tests then
 * only need to show that write_perf_report stores the same strings under matching names. Lines end
 * in CRLF in both formats.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "../../scratch_folder.h"
#include "capture/perf_report.h"

namespace kr {
namespace {

using Clock = FrameProfiler::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(100);
// Passed to the report as finished text, which has to appear unchanged on its second line.
const std::string kHeader =
    "mode castprobe, seed 1729514036, frame 5, player (512, 300), view (0, 0), window 1280x720, simulation speed x1";

// Two closed frames with sections of equal, hidden and uneven times; the
// second times no GPU section.
struct TwoFrames {
    FrameProfiler p{t0};
    TwoFrames() {
        // The order of registration sets the column order in the CSV. In the text report, the
        // sections of each frame are sorted by time instead.
        const int messages = p.section_id("window messages");
        const int present = p.section_id("submit + present");
        const int hud = p.section_id("HUD drawing");
        p.set_gpu_section_names({"cell movement", "entities"});
        p.set_counter_names({"entity slots", "contacts"});

        // Frame 4 lasts 10 ms: messages 2, HUD 2, and present the remaining 6.
        p.begin_frame(4, t0);
        p.enter_section(messages, t0);
        p.enter_section(hud, t0 + milliseconds(2));
        p.enter_section(present, t0 + milliseconds(4));
        p.add_wait(1.0f);
        p.set_gpu_section(0, 1.5f);
        // Small enough to be left out of the text report, while the CSV still shows 0.040.
        p.set_gpu_section(1, 0.04f);
        p.set_count(0, 3);

        // Closes frame 4 and opens frame 5, which lasts 20 ms: messages 3, HUD 0.04 and present
        // 16.96.
        p.begin_frame(5, t0 + milliseconds(10));
        p.enter_section(messages, t0 + milliseconds(10));
        p.enter_section(hud, t0 + milliseconds(13));
        p.enter_section(present, t0 + milliseconds(13) + microseconds(40));
        p.set_gpu_total(3.0f);
        p.set_count(0, 4);
        p.set_count(1, 1);

        // Needed to close the second frame, as only closed frames reach the ring.
        p.begin_frame(5, t0 + milliseconds(30));  // the open frame is not reported
    }
};

// The longest section comes first, and the two equal times of 2.00 keep their order of
// registration. The counter that was never set is still listed, as 0.
const std::string kBlockA =
    "frame      4    10.0 ms  (waiting for the GPU 1.0, GPU 0.0)\r\n"
    "    CPU:  submit + present 6.00  window messages 2.00  HUD drawing 2.00\r\n"
    "    GPU:  cell movement 1.50\r\n"
    "    counts:  entity slots 3  contacts 0\r\n";
// The 0.04 ms of HUD drawing is hidden. No GPU section was timed, so that line has only its label,
// although the GPU total is 3.0.
const std::string kBlockB =
    "frame      5    20.0 ms  (waiting for the GPU 0.0, GPU 3.0)\r\n"
    "    CPU:  submit + present 16.96  window messages 3.00\r\n"
    "    GPU:\r\n"
    "    counts:  entity slots 4  contacts 1\r\n";

// CPU averages span both frames: (6 + 16.96) / 2 = 11.48 for present. A GPU section is averaged
// over the frames that timed it, so cell movement stays at 1.50 and does not fall to 0.75. The
// slowest list starts with the longest frame, the last list with the oldest, and both are simply
// shorter when there are fewer frames than their titles say.
TEST(PerfReport, TextReportHasTheAverageTheSlowestAndTheLastFrames) {
    TwoFrames f;
    const std::string text = perf_report_text(f.p, f.p.recent_frames(), "20261215_045959", kHeader, "F10");
    EXPECT_EQ(text, "kerva_gpu performance report (F10), 20261215_045959\r\n" + kHeader +
                        "\r\n\r\n"
                        "2 frames (0.0 s of frames): average 15.0 ms, worst 20.0 ms\r\n\r\n"
                        "AVERAGE (counts: the last frame)\r\n"
                        "frame     -1    15.0 ms  (waiting for the GPU 0.5, GPU 1.5)\r\n"
                        "    CPU:  submit + present 11.48  window messages 2.50  HUD drawing 1.02\r\n"
                        "    GPU:  cell movement 1.50\r\n"
                        "    counts:  entity slots 4  contacts 1\r\n"
                        "\r\nTHE 25 SLOWEST FRAMES\r\n" +
                        kBlockB + kBlockA + "\r\nTHE LAST 60 FRAMES\r\n" + kBlockA + kBlockB);
}

// An untimed GPU section gives an empty cell, which keeps it distinct from a measured zero; that
// is why frame 5 has two blanks before its counts. Unlike the text, the CSV hides no small values.
TEST(PerfReport, CsvHasOneColumnPerNameAndOneRowPerFrame) {
    TwoFrames f;
    EXPECT_EQ(perf_report_csv(f.p, f.p.recent_frames()),
              "frame,total_ms,wait_ms,gpu_ms,\"window messages\",\"submit + present\",\"HUD drawing\","
              "\"gpu cell movement\",\"gpu entities\",\"entity slots\",\"contacts\"\r\n"
              "4,10.000,1.000,0.000,2.000,6.000,2.000,1.500,0.040,3,0\r\n"
              "5,20.000,0.000,3.000,3.000,16.960,0.040,,,4,1\r\n");
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(PerfReport, ThirtyFramesGiveThirtyBlocksInEachList) {
    FrameProfiler p(t0);
    // 31 calls close 30 frames of 16 ms, 480 ms in all, which prints as 0.5 s.
    for (int i = 0; i <= 30; ++i) p.begin_frame(i, t0 + milliseconds(i * 16));
    const std::string text = perf_report_text(p, p.recent_frames(), "t", "h", "F10");
    EXPECT_NE(text.find("30 frames (0.5 s of frames): average 16.0 ms, worst 16.0 ms\r\n"), std::string::npos);
    const size_t slowest = text.find("THE 25 SLOWEST FRAMES"), last = text.find("THE LAST 60 FRAMES");
    ASSERT_LT(slowest, last);
    // The line break in the pattern limits the count to lines that begin with "frame ". The
    // slowest list stops at 25, while the last list has room for all 30.
    EXPECT_EQ(count(text.substr(slowest, last - slowest), "\r\nframe "), 25u);
    EXPECT_EQ(count(text.substr(last), "\r\nframe "), 30u);
    // No section ran: the CPU line is empty.
    EXPECT_NE(text.find("frame     29    16.0 ms  (waiting for the GPU 0.0, GPU 0.0)\r\n    CPU:\r\n"),
              std::string::npos);
}

// Binary mode keeps the CRLF line ends, which a text-mode read would change on Windows.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PerfReportFiles : public ::testing::Test {
protected:
    test::ScratchFolder scratch{"kr_perf_report"};
    // Initialised from scratch, so it has to stay declared after it.
    fs::path dir = scratch / "reports";  // made by the writer
};

// Neither the reports folder nor the perf folder inside it exists yet, so the writer has to create
// both levels.
TEST_F(PerfReportFiles, WritesBothFilesIntoANewFolder) {
    TwoFrames f;
    const fs::path folder = dir / "perf";
    const PerfReportResult r = write_perf_report(f.p, folder.string(), kHeader, "automatic: a slow frame");
    EXPECT_EQ(r.error, "");
    const fs::path text = r.path;
    EXPECT_EQ(text.parent_path(), folder);
    EXPECT_TRUE(std::regex_match(text.filename().string(), std::regex("perf_[0-9]{8}_[0-9]{6}\\.txt")));
    // Drops "perf_" from the file name. What remains is the time stamp that also has to appear in
    // the report, so the expected text can be built without knowing the clock time.
    const std::string time_text = text.stem().string().substr(5);
    EXPECT_EQ(read_file(text),
              perf_report_text(f.p, f.p.recent_frames(), time_text, kHeader, "automatic: a slow frame"));
    // The CSV has the same stem as the text file, so its path is found by changing the extension.
    EXPECT_EQ(read_file(fs::path(text).replace_extension(".csv")), perf_report_csv(f.p, f.p.recent_frames()));
}

// One begin_frame closes nothing. The text then ends after the header, without averages or lists,
// and the CSV consists of its column row.
TEST_F(PerfReportFiles, EmptyRingGivesHeadersOnly) {
    FrameProfiler p(t0);
    p.set_counter_names({"entity slots"});
    p.begin_frame(0, t0);
    const PerfReportResult r = write_perf_report(p, dir.string(), kHeader, "F10");
    ASSERT_FALSE(r.path.empty());
    const std::string text = read_file(r.path);
    // Skips the first line, which contains the current time.
    EXPECT_EQ(text.substr(text.find("\r\n") + 2), kHeader + "\r\n\r\n");
    EXPECT_EQ(read_file(fs::path(r.path).replace_extension(".csv")),
              "frame,total_ms,wait_ms,gpu_ms,\"entity slots\"\r\n");
}

TEST_F(PerfReportFiles, AFolderThatCannotBeMadeIsAnErrorNotAThrow) {
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, leaving a plain file where a
    // folder is needed.
    std::ofstream(dir / "blocker") << "a file where the folder should be";
    TwoFrames f;
    PerfReportResult r;
    EXPECT_NO_THROW(r = write_perf_report(f.p, (dir / "blocker" / "perf").string(), kHeader, "F10"));
    EXPECT_EQ(r.path, "");
    // Both files are attempted even though the first one fails. The two messages are joined by ";
    // ", the CSV first, and the path stays empty.
    EXPECT_TRUE(std::regex_search(r.error, std::regex("^cannot write .*blocker/perf/perf_[0-9_]+\\.csv: .*; "
                                                      "cannot write .*perf_[0-9_]+\\.txt: ")))
        << r.error;
}

}  // namespace
}  // namespace kr

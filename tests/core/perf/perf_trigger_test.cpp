/*
 * Checks when a performance report is written and what its first lines say. A report can be due by
 * a request flag, by a given frame number or by a frame above the slow limit. The fixture gives
 * the profiler a made-up time that frame() moves on, so frame lengths are exact and nothing has to
 * wait. A test closes a frame, then calls serve, and finds the written file through the path in
 * the returned message.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../scratch_folder.h"
#include "capture/perf_report.h"
#include "core/diagnostics/frame_counters.h"
#include "core/diagnostics/perf_report_due.h"

namespace kr {
namespace {

namespace fs = std::filesystem;
using Clock = FrameProfiler::Clock;
using std::chrono::milliseconds;

TEST(PerfReportSummary, NamesTheModeSeedAndFrame) {
    struct Case {
        PerfSituation situation;
        const char* line;
    };
    // Player positions are rounded, not cut: 511.6 gives 512 and 299.4 gives 299. Without a
    // position the line shows (0, 0).
    const Case cases[] = {
        {{1729514036u, 5, std::array<float, 2>{511.6f, 299.4f}, 0, -64, 1280, 720, 4, false},
         "mode castprobe, seed 1729514036, frame 5, player (512, 299), view (0, -64), window 1280x720, "
         "simulation speed x4"},
        {{1729514036u, 5, std::nullopt, 10, 20, 1920, 1080, 1, true},
         "mode castprobe, seed 1729514036, frame 5, player (0, 0), view (10, 20), window 1920x1080, "
         "simulation speed x1, paused"},
    };
    for (const Case& c : cases) EXPECT_EQ(perf_summary_line(c.situation), c.line);
}

TEST(PerfReportSummary, PerfAtNeedsANumber) {
    EXPECT_EQ(perf_report_frame(nullptr), std::nullopt);
    EXPECT_EQ(perf_report_frame("soon"), std::nullopt);
    // Frame 0 is a valid answer and must stay distinct from no number at all.
    EXPECT_EQ(perf_report_frame("0"), 0);
    EXPECT_EQ(perf_report_frame("240"), 240);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PerfReportTrigger : public ::testing::Test {
protected:
    test::ScratchFolder scratch{"kr_perf_trigger"};
    fs::path dir = scratch / "reports";  // made by the first report
    // Must stay above profiler, whose initialiser reads it: members are initialised in the order
    // of their declaration.
    Clock::time_point now = Clock::now();
    FrameProfiler profiler{now};
    PerfSituation situation{1729514036u, 5, std::array<float, 2>{512, 300}, 0, 0, 1280, 720, 1, false};

    void SetUp() override { set_up_frame_profiler(profiler, "25"); }
    // A closed frame of the given length.
    void frame(int number, int ms) {
        profiler.begin_frame(number, now);
        now += milliseconds(ms);
        // Beginning again is what closes the first record, exactly ms after it was opened.
        profiler.begin_frame(number, now);
    }
    std::optional<std::string> serve(bool& request, std::optional<int> perf_at) {
        return serve_perf_report(profiler, request, perf_at, situation, (dir / "perf").string());
    }
    static std::string first_line(const std::string& message) {
        // What follows the fixed prefix is the report's path. The report's lines end in CR LF.
        const std::string text = read_file(message.substr(std::string("performance report: ").size()));
        return text.substr(0, text.find("\r\n"));
    }
};

TEST_F(PerfReportTrigger, PerfAtTheFrameWritesAReportWithTheSummary) {
    frame(5, 16);
    bool request = false;
    // 16 ms is below the 25 ms limit and no request is set, so only the frame number can cause
    // this report.
    const auto message = serve(request, 5);
    ASSERT_TRUE(message);
    EXPECT_FALSE(request);
    const std::string path = message->substr(std::string("performance report: ").size());
    const std::string text = read_file(path);
    // The summary lies between the first line end and the first empty line; + 2 steps over the CR
    // LF, and - 2 takes it off the length.
    EXPECT_EQ(text.substr(text.find("\r\n") + 2, text.find("\r\n\r\n") - text.find("\r\n") - 2),
              "mode castprobe, seed 1729514036, frame 5, player (512, 300), view (0, 0), window 1280x720, "
              "simulation speed x1");
    EXPECT_EQ(first_line(*message).rfind("kerva_gpu performance report (F10), ", 0), 0u);
    EXPECT_NE(text.find("counts:  entity slots 0  runtime entities 0  rigid bodies 0  contacts 0  projectiles 0"),
              std::string::npos);
}

TEST_F(PerfReportTrigger, NothingIsDueWithoutARequestOrASlowFrame) {
    frame(4, 16);
    bool request = false;
    EXPECT_EQ(serve(request, 6), std::nullopt);
    EXPECT_EQ(serve(request, std::nullopt), std::nullopt);
    // The folder comes with the first report, so its absence shows that nothing was written.
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(PerfReportTrigger, ASlowFrameWaitsBehindARequestForTheNextFrame) {
    frame(4, 40);  // above the 25 ms of KR_PERF_AUTO
    bool request = true;
    // Both causes are present, but one call writes one report. The request goes first, the slow
    // frame stays pending for the second call, and the third finds nothing left.
    const auto first = serve(request, std::nullopt);
    ASSERT_TRUE(first);
    EXPECT_EQ(first_line(*first).rfind("kerva_gpu performance report (F10), ", 0), 0u);
    const auto second = serve(request, std::nullopt);
    ASSERT_TRUE(second);
    EXPECT_EQ(first_line(*second).rfind("kerva_gpu performance report (automatic: a slow frame), ", 0), 0u);
    EXPECT_EQ(serve(request, std::nullopt), std::nullopt);
}

TEST_F(PerfReportTrigger, AnUnwritableFolderIsReportedAndTheRunGoesOn) {
    fs::create_directories(dir);
    // A plain file of that name makes the folder fail even for a user whom missing permissions
    // would not stop.
    std::ofstream(dir / "perf") << "a file where the folder should be";
    frame(5, 16);
    bool request = true;
    std::optional<std::string> message;
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(message = serve(request, std::nullopt));
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->rfind("performance report: cannot write ", 0), 0u) << *message;
    EXPECT_EQ(err, *message + "\n");
    // The request is used up although nothing was written, so it does not come up again in the
    // next frame.
    EXPECT_FALSE(request);
}

}  // namespace
}  // namespace kr

/*
 * Checks what the clip editor puts into a gif and what it names the file: the frames taken with
 * their delays, the crop around the player, the suffix of a second file, and Enter during a save.
 * The first two are plain calls on made-up values. The others drive a ClipEditor, whose export
 * runs on a thread of its own and has to be joined before its status is read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../../scratch_folder.h"
#include "editor_test_support.h"
#include "platform/virtual_keys.h"

namespace fs = std::filesystem;

namespace {

using List = std::vector<std::pair<int32_t, int32_t>>;

std::vector<double> every(double gap, size_t n) {
    std::vector<double> t;
    for (size_t i = 0; i < n; ++i) t.push_back(100 + gap * double(i));
    return t;
}

// Delays are hundredths of a second, taken between rounded running times so that rounding errors
// do not add up. Frames 0, 1 and 3 lie at 0, 1.67 and 5, rounded to 0, 2 and 5, hence the delays 2
// and 3; frame 2, at 3, comes only one hundredth after frame 1 and is left out.
TEST(ClipEditorExport, FrameListAtSixtyFramesASecond) {
    const std::vector<double> t = every(1000.0 / 60, 12);
    EXPECT_EQ(kr::export_frame_list(t, 0, 9, 1), (List{{0, 2}, {1, 3}, {3, 2}, {4, 3}, {6, 2}, {7, 3}, {9, 2}}));
    EXPECT_EQ(kr::export_frame_list(t, 0, 10, 2), (List{{0, 3}, {2, 4}, {4, 3}, {6, 3}, {8, 4}, {10, 3}}));
    // One frame lasts about one step.
    for (auto [step, delay] : {std::pair{1, 2}, {2, 3}, {3, 5}}) {
        SCOPED_TRACE(step);
        EXPECT_EQ(kr::export_frame_list(t, 4, 4, step), (List{{4, delay}}));
    }
    // No times at all, or a start after the end, gives an empty list.
    EXPECT_TRUE(kr::export_frame_list({}, 0, 0, 1).empty());
    EXPECT_TRUE(kr::export_frame_list(t, 5, 4, 1).empty());
}

kr::ClipFrame frame_at(float scale, float px, float py) {
    kr::ClipFrame f;
    f.width = 1280;
    f.height = 720;
    f.info.scale = scale;
    f.info.player_frame_x = px;
    f.info.player_frame_y = py;
    return f;
}

// At scale 2 preset 5 measures 960 x 640, so a player at (640, 360) puts the corner at 640 - 480 =
// 160 and 360 - 320 = 40. Near an edge the crop keeps its size and is pushed inside: 1280 - 960 =
// 320.
TEST(ClipEditorExport, CropsFollowThePlayerInsideTheFrame) {
    struct Case {
        float scale, px, py;
        int preset;
        kr::ClipCrop want;
    } const cases[] = {
        {2, 640, 360, 5, {160, 40, 960, 640}},
        {4, 640, 360, 5, {0, 0, 1280, 720}},
        {2, 10, 10, 5, {0, 0, 960, 640}},
        {2, 1275, 715, 5, {320, 80, 960, 640}},
        {2.9977f, 640, 360, 2, {161, 90, 959, 540}},  // 640 - 479.5 rounds away from zero
        {0, 100, 100, 1, {0, 0, 240, 240}},  // no scale: one pixel a cell
        {2, 500, 300, 0, {0, 0, 1280, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        const kr::ClipCrop got = frame_at(c.scale, c.px, c.py).crop_for_preset(c.preset);
        EXPECT_EQ(std::vector<int>({got.x, got.y, got.width, got.height}),
                  std::vector<int>({c.want.x, c.want.y, c.want.width, c.want.height}));
    }
}

// The path between "saved " and " (" in the status; any other status comes back whole, so that a
// failed export shows its message in the assertion.
std::string saved_path(kr::ClipEditor& e) {
    e.join_gif_writer();
    std::lock_guard lock(e.status_mutex);
    const std::string& s = e.status_text;
    return s.rfind("saved ", 0) == 0 ? s.substr(6, s.find(" (") - 6) : s;
}

TEST(ClipEditorExport, ASecondExportInOneSecondGetsTheSuffix) {
    const kr::test::ScratchFolder scratch("kr_clip_editor");
    kr::ClipEditor e;
    e.open(editor_test::frames(3));
    testing::internal::CaptureStdout();
    std::string first, second;
    // Two exports that straddle a change of second name two files of their own;
    // try again in a folder of its own, which the earlier files do not crowd.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::string folder = (scratch.path() / ("clips" + std::to_string(attempt))).string();
        e.export_gif(folder);
        first = saved_path(e);
        e.export_gif(folder);
        second = saved_path(e);
        // Equal stems up to the suffix mean that both exports fell into the same second.
        if (fs::path(second).stem().string().rfind(fs::path(first).stem().string(), 0) == 0) break;
    }
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(fs::path(first).extension(), ".gif") << first;
    EXPECT_EQ(fs::path(second).stem().string(), fs::path(first).stem().string() + "_2");
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
}

TEST(ClipEditorExport, EnterWhileSavingDoesNothing) {
    const kr::test::ScratchFolder scratch("kr_clip_editor");
    // Declared after scratch, so the old current folder is restored before scratch is destroyed.
    const editor_test::InFolder here(scratch.path());
    kr::ClipEditor e;
    e.open(editor_test::frames(3));
    e.saving = true;
    kr::ClipEditorInput in;
    in.keys = {kr::vk::Return};
    e.update(in);
    EXPECT_FALSE(e.gif_writer.joinable());
    EXPECT_FALSE(fs::exists(scratch.path() / "clips"));
    // Set by hand above, with no writer running that would clear it.
    e.saving = false;
}

}  // namespace

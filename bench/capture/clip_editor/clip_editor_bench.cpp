// The clip editor's costs: the GIF writer thread's work per frame of a
// 480 x 270 export with a palette per frame and dither 4; the decode worker's
// thumbnails of 1,200 recorded frames of 1,280 x 720; and the editor's screen
// drawn over a 1,280 x 720 HUD with those 1,200 frames, still and playing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../../tests/scratch_folder.h"
#include "../clip_bench_frames.h"
#include "capture/clip_editor.h"
#include "capture/gif_export.h"
#include "ui/overlay_canvas.h"

namespace {

using clip_bench::kHeight;
using clip_bench::kWidth;
using Frames = std::vector<std::shared_ptr<const kr::ClipFrame>>;

// Distinct pictures, so the compressed data is not all in the cache; the
// recorded frames take them in turn (1,200 copies of 2.1 MB would not fit the
// machine beside everything else).
constexpr size_t kDistinct = 24;

// n recorded frames as the ring holds them at a window scale of 3 with the
// player in the middle.
// The calling thread's processor time in seconds: what a step costs its
// thread, whatever else the shared machine runs on the core meanwhile.
double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

Frames recorded(size_t n) {
    static Frames distinct;
    if (distinct.empty())
        for (unsigned k = 0; k < kDistinct; ++k) {
            auto f = clip_bench::compressed(clip_bench::world_like_frame(k), 0);
            f->info.scale = 3;
            f->info.player_frame_x = kWidth / 2.0f;
            f->info.player_frame_y = kHeight / 2.0f;
            distinct.push_back(std::move(f));
        }
    Frames frames;
    for (size_t k = 0; k < n; ++k) frames.push_back(distinct[k % kDistinct]);
    return frames;
}

// The editor opened on n recorded frames 1/60 s apart.
void open_on(kr::ClipEditor& editor, size_t n) {
    editor.open(recorded(n));
    for (size_t k = 0; k < n; ++k) editor.frame_ms[k] = double(k) * 1000.0 / 60;
}

// 30 frames of preset 320 x 180 cells (960 x 540 pixels) at output 50%.
void BM_WriteGifPerFrame(benchmark::State& state) {
    constexpr int32_t kFrames = 30;
    const kr::test::ScratchFolder scratch("kr_clip_editor_bench");
    kr::ClipEditor editor;
    editor.set_palette_mode(false, 4);
    int k = 0;
    for (auto _ : state) {
        kr::GifExportJob job;
        job.frames = recorded(kFrames);
        for (int32_t i = 0; i < kFrames; ++i) job.frame_list.push_back({i, 2});
        job.width = 480;
        job.height = 270;
        job.size_preset = 2;
        job.path = (scratch.path() / ("g" + std::to_string(k++) + ".gif")).string();
        const double start = thread_seconds();
        editor.write_gif(std::move(job));
        state.SetIterationTime((thread_seconds() - start) / kFrames);
    }
}
BENCHMARK(BM_WriteGifPerFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Until the decode worker's last thumbnail, frame n - 1 (its last visit).
void wait_for_thumbnails(const kr::ClipEditor& editor) {
    const size_t last = editor.clip_frames.size() - 1;
    while (!editor.thumb_ready[last].load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// From open to the worker's last thumbnail.
void BM_DecodeWorker1200(benchmark::State& state) {
    kr::ClipEditor editor;
    for (auto _ : state) {
        open_on(editor, 1200);
        wait_for_thumbnails(editor);
        editor.close();
    }
}
BENCHMARK(BM_DecodeWorker1200)->Iterations(1)->Unit(benchmark::kSecond);

// Arg 0: a still preview (cached); arg 1: playing, the playhead a frame on
// each draw, with the rest of a 60 Hz frame left to the decode worker as the
// paused game leaves it. Every draw starts from the HUD's picture:
// transparent but for its bars, quick row and help hint.
void BM_DrawEditor1200(benchmark::State& state) {
    const bool playing = state.range(0) != 0;
    std::vector<uint32_t> storage(kr::kOverlayWords), hud;
    kr::OverlayCanvas canvas;
    canvas.pixels = storage.data();
    canvas.width = kWidth;
    canvas.height = kHeight;
    canvas.clear();
    canvas.fill_rect(1090, 40, 180, 50, 0xFF794738u);
    for (int i = 0; i < 8; ++i) canvas.fill_rect(20 + 44 * i, 20, 40, 40, 0xC0303030u);
    canvas.draw_text(1120, 696, "F1 help", 0xFFBEBEC8u, 2, true);
    hud.assign(storage.begin(), storage.begin() + kWidth * kHeight);
    kr::ClipEditor editor;
    open_on(editor, 1200);
    wait_for_thumbnails(editor);
    editor.mouse_x = 640;
    editor.mouse_y = 400;
    editor.playing = playing;
    for (auto _ : state) {
        std::copy(hud.begin(), hud.end(), storage.begin());
        if (playing) editor.playhead = editor.next_play_frame();
        const auto frame_start = std::chrono::steady_clock::now();
        const double start = thread_seconds();
        editor.draw(canvas);
        state.SetIterationTime(thread_seconds() - start);
        std::this_thread::sleep_until(frame_start + std::chrono::microseconds(16667));
    }
}
BENCHMARK(BM_DrawEditor1200)->Arg(0)->Arg(1)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

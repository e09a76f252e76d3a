#pragma once
// Helpers of the clip editor's tests: an editor opened on small frames at
// known times, a canvas of its own, and running in a scratch folder.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../clip/clip_test_support.h"
#include "capture/clip_editor.h"
#include "ui/overlay_canvas.h"

namespace editor_test {

using Frames = std::vector<std::shared_ptr<const kr::ClipFrame>>;

// n frames of w x h pixels, `gap` ms apart (or at the given times).
inline Frames frames(size_t n, int w = 8, int h = 6, double gap = 1000.0 / 60) {
    Frames out;
    for (size_t i = 0; i < n; ++i) {
        kr::ClipFrameInfo info;
        info.ms = 500 + gap * double(i);
        info.frame = int32_t(i);
        out.push_back(clip_test::make_frame(clip_test::patterned(w, h, uint32_t(i + 1)), w, h, info));
    }
    return out;
}

// A frame whose buffer does not decompress.
inline std::shared_ptr<const kr::ClipFrame> broken(int w, int h) {
    auto f = std::make_shared<kr::ClipFrame>();
    f->width = w;
    f->height = h;
    f->data.assign(20, 7);
    return f;
}

// A canvas over storage of its own.
struct Canvas {
    std::vector<uint32_t> words;
    kr::OverlayCanvas canvas;
    Canvas(int w, int h, uint32_t fill = 0) : words(size_t(w) * h, fill) {
        canvas.pixels = words.data();
        canvas.width = w;
        canvas.height = h;
        canvas.clear();
        std::fill(words.begin(), words.end(), fill);
    }
    uint32_t at(int x, int y) const { return words[size_t(y) * size_t(canvas.width) + size_t(x)]; }
};

// The current folder moved into a folder for the test's lifetime.
struct InFolder {
    std::filesystem::path before = std::filesystem::current_path();
    explicit InFolder(const std::filesystem::path& dir) { std::filesystem::current_path(dir); }
    ~InFolder() { std::filesystem::current_path(before); }
};

// The last update as if `ms` had passed since it.
inline void age_clock(kr::ClipEditor& e, double ms) {
    e.last_update = std::chrono::steady_clock::now() -
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double, std::milli>(ms));
}

}  // namespace editor_test

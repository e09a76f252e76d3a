/*
 * Turns a snapshot of the clip ring into a folder of pictures. save_clip_folder copies the ring
 * and makes the folder on the calling thread, then hands both to a writer thread that runs
 * write_clip_folder. There a plan made from sizes and times picks the frames for the GIF, its
 * palette and the contact sheet before any pixels are unpacked. One pass over the frames then
 * writes each as a PNG and feeds the same pixels, halved once for the GIF and twice for the sheet,
 * to the other outputs. Failures are counted and the work goes on.
 */
#include "capture/clip_folder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "capture/clip_recorder.h"
#include "capture/gif_palette.h"
#include "capture/gif_writer.h"
#include "capture/png_writer.h"

namespace kr {

namespace fs = std::filesystem;

namespace {

constexpr size_t kThumbnails = 30;
constexpr int kSheetColumns = 6;

bool same_size(const ClipFrame& a, const ClipFrame& b) { return a.width == b.width && a.height == b.height; }

// The file is closed even after a short write, and a failed close counts too, because buffered
// bytes may reach the disk only then.
bool write_text(const fs::path& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

void place_thumbnail(std::vector<uint8_t>& sheet, const ClipFolderPlan& plan, size_t k, const std::vector<uint8_t>& thumb) {
    const size_t row_bytes = size_t(plan.cell_width) * 3;
    // x0 counts bytes and y0 pixel rows: thumbnail 7 lands in column 1 of row 1, so x0 is one
    // cell's row of bytes and y0 one cell height.
    const size_t x0 = (k % kSheetColumns) * row_bytes, y0 = (k / kSheetColumns) * size_t(plan.cell_height);
    for (int y = 0; y < plan.cell_height; ++y)
        std::copy_n(thumb.begin() + long(y * row_bytes), row_bytes,
                    sheet.begin() + long((y0 + y) * size_t(plan.sheet_width) * 3 + x0));
}

std::tm local_now() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

ClipFolderPlan plan_clip_folder(const ClipSnapshot& frames) {
    ClipFolderPlan plan;
    if (frames.empty()) return plan;
    const ClipFrame& first = *frames.front();
    const size_t n = frames.size();
    const double seconds = (frames.back()->info.ms - first.info.ms) / 1000.0;
    // n frames span n - 1 intervals: 201 frames over 2 s make 100 a second and a GIF step of 2. A
    // span of 10 ms or less, as with a single frame, counts as 60 a second.
    const double rate = seconds > 0.01 ? double(n - 1) / seconds : 60.0;
    plan.gif_step = int(std::max(1L, std::lround(rate / 50.0)));
    plan.gif_width = first.width / 2;
    plan.gif_height = first.height / 2;
    // The division rounds down, so the cap of 30 in the loop is needed too: 100 frames give a step
    // of 3, and the 30th thumbnail is frame 87.
    const size_t thumb_every = std::max<size_t>(1, n / kThumbnails);
    for (size_t i = 0; i < n; ++i) {
        const ClipFrame& f = *frames[i];
        // The GIF compares halved sizes, so widths 640 and 641 both fit, while a thumbnail needs
        // the first frame's exact size. Frame 0 meets both tests, so neither list is empty for a
        // non-empty snapshot.
        if (f.width / 2 == plan.gif_width && f.height / 2 == plan.gif_height && i % size_t(plan.gif_step) == 0)
            plan.gif_frames.push_back(i);
        if (i % thumb_every == 0 && plan.thumbnails.size() < kThumbnails && same_size(f, first))
            plan.thumbnails.push_back(i);
    }
    // Spreads the samples over the whole GIF: 100 GIF frames give a step of 12 and 9 samples; with
    // fewer than 16 each one is sampled.
    const size_t sample_every = std::max<size_t>(1, plan.gif_frames.size() / 8);
    for (size_t k = 0; k < plan.gif_frames.size(); k += sample_every) plan.palette_frames.push_back(plan.gif_frames[k]);
    plan.cell_width = first.width / 4;
    plan.cell_height = first.height / 4;
    if (!plan.thumbnails.empty()) {
        plan.sheet_width = kSheetColumns * plan.cell_width;
        // Rounds the rows up, so 7 thumbnails take 2 rows.
        plan.sheet_height = int((plan.thumbnails.size() + kSheetColumns - 1) / kSheetColumns) * plan.cell_height;
    }
    return plan;
}

std::string clip_info_text(const ClipSnapshot& frames) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "frames: %zu (file index, game frame, ms since the first, view x y, player x y)\r\n", frames.size());
    std::string text = line;
    for (size_t i = 0; i < frames.size(); ++i) {
        const ClipFrameInfo& f = frames[i]->info;
        std::snprintf(line, sizeof line, "%04zu  frame %d  %.1f ms  view %d %d  player %.1f %.1f\r\n", i, f.frame,
                      f.ms - frames.front()->info.ms, f.view_x, f.view_y, f.player_x, f.player_y);
        text += line;
    }
    return text;
}

bool decompress_frame_rgb(const ClipFrame& frame, std::vector<uint8_t>& rgb) {
    const size_t pixels = size_t(frame.width) * size_t(frame.height);
    // One buffer a writer thread, so that a folder of many frames does not
    // allocate and clear a whole frame for each.
    thread_local std::vector<uint8_t> bgra;
    const bool decoded = frame.decompress(bgra);
    // A failed decompress may leave parts of an earlier frame in the reused buffer, so all of it
    // is cleared to give a black picture.
    if (!decoded) std::fill(bgra.begin(), bgra.end(), 0);
    rgb.resize(pixels * 3);
    const uint8_t* in = bgra.data();
    uint8_t* out = rgb.data();
    for (size_t p = 0; p < pixels; ++p, in += 4, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
    return decoded;
}

void halve_rgb(const uint8_t* rgb, int width, int height, std::vector<uint8_t>& out) {
    const int w = width / 2, h = height / 2;
    const size_t stride = size_t(width) * 3;
    out.resize(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        const uint8_t* top = rgb + size_t(2 * y) * stride;
        const uint8_t* bottom = top + stride;
        for (int x = 0; x < w * 3; ++x) {
            // Byte 4 of an output row is the green of pixel 1, so it reads source bytes 7 and 10
            // in both rows.
            const int at = (x / 3) * 6 + x % 3;
            out[size_t(y) * w * 3 + x] = uint8_t((top[at] + top[at + 3] + bottom[at] + bottom[at + 3]) >> 2);
        }
    }
}

std::string clip_folder_name(const std::tm& t) {
    char name[64];
    std::snprintf(name, sizeof name, "clip_%04d%02d%02d_%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return name;
}

fs::path make_new_folder(const fs::path& base, const std::string& name, std::string& error) {
    std::error_code ec;
    fs::create_directories(base, ec);
    if (ec) {
        error = ec.message();
        return base / name;
    }
    for (int k = 1;; ++k) {
        const fs::path candidate = base / (k == 1 ? name : name + "_" + std::to_string(k));
        // mkdir makes the folder only when nothing of that name is there.
        if (::mkdir(candidate.c_str(), 0777) == 0) return candidate;
        // Another number helps only when the name is taken; any other error ends the search, as it
        // could repeat for ever.
        if (errno != EEXIST) {
            error = std::strerror(errno);
            return base / name;
        }
    }
}

int write_clip_folder(const ClipSnapshot& frames, const std::string& folder) {
    if (frames.empty()) return 0;
    const fs::path dir = folder;
    const ClipFolderPlan plan = plan_clip_folder(frames);
    int failed = write_text(dir / "info.txt", clip_info_text(frames)) ? 0 : 1;

    std::vector<uint8_t> rgb, half, quarter;
    GifPalette palette;
    GifWriter gif;
    bool gif_open = false;
    if (!plan.gif_frames.empty()) {
        std::vector<std::vector<uint8_t>> samples;
        // The palette must exist before the GIF is opened, hence this early extra decode; failures
        // are left for the main pass to count.
        for (size_t i : plan.palette_frames) {
            decompress_frame_rgb(*frames[i], rgb);
            halve_rgb(rgb.data(), frames[i]->width, frames[i]->height, half);
            samples.push_back(half);
        }
        build_global_palette(palette, samples, plan.gif_width, plan.gif_height);
        gif_open = gif.open((dir / "clip.gif").string(), plan.gif_width, plan.gif_height, &palette);
        if (!gif_open) ++failed;
    }
    std::vector<uint8_t> sheet(size_t(plan.sheet_width) * size_t(plan.sheet_height) * 3, 0);
    size_t next_gif = 0, next_thumb = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const ClipFrame& f = *frames[i];
        const bool decoded = decompress_frame_rgb(f, rgb);
        char name[32];
        std::snprintf(name, sizeof name, "f%04zu.png", i);
        // The PNG is written before decoded is looked at, so a frame that failed still gets a
        // black picture under its number and counts once.
        if (!write_png_rgb((dir / name).string(), rgb.data(), f.width, f.height) || !decoded) ++failed;
        // Both lists ascend, so comparing the next unused entry is enough.
        const bool to_gif = next_gif < plan.gif_frames.size() && plan.gif_frames[next_gif] == i;
        const bool to_sheet = next_thumb < plan.thumbnails.size() && plan.thumbnails[next_thumb] == i;
        if (to_gif || to_sheet) halve_rgb(rgb.data(), f.width, f.height, half);
        if (to_gif) {
            if (gif_open) gif.write_frame(half.data(), 2, nullptr, 0);
            ++next_gif;
        }
        if (to_sheet) {
            halve_rgb(half.data(), f.width / 2, f.height / 2, quarter);
            place_thumbnail(sheet, plan, next_thumb++, quarter);
        }
    }
    if (!plan.thumbnails.empty() &&
        !write_png_rgb((dir / "sheet.png").string(), sheet.data(), plan.sheet_width, plan.sheet_height))
        ++failed;
    if (gif_open && gif.finish() == 0) ++failed;
    if (failed > 0)
        std::printf("clip written: %s (%zu frames, %d files failed)%c", folder.c_str(), frames.size(), failed, '\n');
    else
        std::printf("clip written: %s (%zu frames)%c", folder.c_str(), frames.size(), '\n');
    std::fflush(stdout);
    return failed;
}

std::string ClipRecorder::save_clip_folder(const std::string& base, size_t* frame_total) {
    // Copying the ring first lets capture go on while the files are written; the destructor joins
    // the threads kept in writers_.
    ClipSnapshot frames = snapshot();
    if (frame_total) *frame_total = frames.size();
    std::string error;
    const std::string folder = make_new_folder(base, clip_folder_name(local_now()), error).string();
    writers_.emplace_back([frames = std::move(frames), folder, error] {
        if (error.empty()) {
            write_clip_folder(frames, folder);
            return;
        }
        std::printf("clip not written: %s: %s%c", folder.c_str(), error.c_str(), '\n');
        std::fflush(stdout);
    });
    return folder;
}

}  // namespace kr

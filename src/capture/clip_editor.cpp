/*
 * Runs the clip editor's state: open takes the frames and starts a decode thread, update turns
 * input into marks, playhead moves and button actions, and export_gif hands the marked range to a
 * writer thread. Clicks are tested against the buttons and strip rectangle that the last draw left
 * behind. The decode thread publishes thumbnails through thumb_ready and exchanges preview pixels
 * under ahead_mutex. It reads clip_frames without a lock, so open and close stop it before they
 * touch the frames.
 */
#include "capture/clip_editor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "capture/gif_export.h"
#include "platform/virtual_keys.h"

namespace kr {

namespace fs = std::filesystem;

namespace {

constexpr double kEndStepMs = 16.666666666666668;  // from the end mark back to the start mark
constexpr int kMaxAdvance = 8;
constexpr double kStallMs = 250;

int32_t nearest(double v) { return int32_t(std::lround(v)); }

// "gif_YYYYMMDD_HHMMSS" of the local time, with "_2", "_3", ... while a file
// of that name exists (a name whose status cannot be read counts as free).
fs::path free_gif_path(const fs::path& folder) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm t{};
    localtime_r(&now, &t);
    char stem[64];
    std::snprintf(stem, sizeof stem, "gif_%04d%02d%02d_%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    for (int k = 1;; ++k) {
        const fs::path path = folder / (std::string(stem) + (k == 1 ? "" : "_" + std::to_string(k)) + ".gif");
        std::error_code ec;
        if (!fs::exists(path, ec)) return path;
    }
}

}  // namespace

double clip_output_scale(int32_t index) {
    static constexpr double kScales[4] = {1.0, 0.5, 1.0 / 3.0, 0.25};
    return kScales[std::clamp(index, 0, 3)];
}

const char* clip_output_scale_label(int32_t index) {
    static constexpr const char* kLabels[4] = {"100%", "50%", "33%", "25%"};
    return kLabels[std::clamp(index, 0, 3)];
}

std::string clip_size_preset_label(int32_t preset) {
    if (preset <= 0) return "Full";
    const ClipPresetSize size = clip_preset_size(preset);
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::vector<std::pair<int32_t, int32_t>> export_frame_list(const std::vector<double>& t, int32_t start, int32_t end,
                                                           int32_t step) {
    std::vector<std::pair<int32_t, int32_t>> list;
    if (t.empty() || end < start || start < 0 || size_t(end) >= t.size()) return list;
    const int32_t e = std::max(1, step);
    // The mean frame time stands in for the unknown length of the last frame. A range of one frame
    // has no interval to average and would divide by zero.
    const double mean = start == end ? kEndStepMs : (t[size_t(end)] - t[size_t(start)]) / (end - start);
    int32_t last_c = 0;
    for (int32_t d = start; d <= end; d += e) {
        // Times are rounded from the start of the range, not gap by gap, so rounding errors don't
        // add up. Frames at 0, 16.67, 33.33 and 50 ms give 0, 2, 3 and 5 hundredths.
        const int32_t c = nearest((t[size_t(d)] - t[size_t(start)]) / 10);
        if (list.empty()) {
            // The delay of 2 is provisional: the next kept frame, or the code after the loop,
            // replaces it.
            list.emplace_back(d, 2);
            last_c = c;
            continue;
        }
        // A frame less than 2 hundredths after the last kept one is dropped, and its time goes to
        // that one. With the times 0, 2, 3 and 5, the third frame is skipped and the second gets a
        // delay of 3.
        if (c - last_c < 2) continue;
        list.back().second = c - last_c;
        list.emplace_back(d, 2);
        last_c = c;
    }
    const int32_t last = list.back().first;
    // The last kept frame lasts until one step of mean frame times after its own time. In the
    // example that end is 66.67 ms, or 7 hundredths, which leaves 7 - 5 = 2.
    list.back().second = std::max(2, nearest((t[size_t(last)] - t[size_t(start)] + e * mean) / 10) - last_c);
    return list;
}

std::vector<int32_t> thumbnail_visits(size_t n) {
    std::vector<int32_t> visits;
    // Coarse strides come first so that thumbnails spread over the whole clip early. Later passes
    // repeat earlier indices (frame 0 is in each of the seven), so the caller has to skip finished
    // ones. Halving 1 gives 0, which ends the loop.
    for (size_t s = 64; s >= 1; s /= 2)
        for (size_t k = 0; k < n; k += s) visits.push_back(int32_t(k));
    return visits;
}

void box_thumbnail(const uint8_t* bgra, int32_t width, int32_t height, std::vector<uint32_t>& out) {
    out.assign(size_t(kClipThumbWidth) * kClipThumbHeight, 0);
    for (int32_t j = 0; j < kClipThumbHeight; ++j) {
        const int32_t y0 = int32_t(int64_t(j) * height / kClipThumbHeight);
        // The lower bound of one row keeps the box from being empty when the frame has fewer than
        // 36 rows. At 1080 rows each thumbnail row averages 30; at 20 rows, row 0 would otherwise
        // span 0 to 0 and the mean would divide by zero.
        const int32_t y1 = std::max(y0 + 1, int32_t(int64_t(j + 1) * height / kClipThumbHeight));
        for (int32_t k = 0; k < kClipThumbWidth; ++k) {
            const int32_t x0 = int32_t(int64_t(k) * width / kClipThumbWidth);
            const int32_t x1 = std::max(x0 + 1, int32_t(int64_t(k + 1) * width / kClipThumbWidth));
            uint64_t r = 0, g = 0, b = 0;
            for (int32_t y = y0; y < y1; ++y) {
                const uint8_t* p = bgra + (size_t(y) * size_t(width) + size_t(x0)) * 4;
                for (int32_t x = x0; x < x1; ++x, p += 4) {
                    b += p[0];
                    g += p[1];
                    r += p[2];
                }
            }
            const uint64_t count = uint64_t(x1 - x0) * uint64_t(y1 - y0);
            out[size_t(j) * kClipThumbWidth + size_t(k)] =
                0xFF000000u | uint32_t(r / count) << 16 | uint32_t(g / count) << 8 | uint32_t(b / count);
        }
    }
}

ClipEditor::~ClipEditor() {
    // Both threads work on this object, and destroying a std::thread that is still joinable
    // terminates the program.
    stop_decoder();
    join_gif_writer();
}

void ClipEditor::open(std::vector<std::shared_ptr<const ClipFrame>> frames) {
    // The old worker must be gone before the frames, thumbnails and ready flags it uses are
    // replaced.
    stop_decoder();
    clip_frames = std::move(frames);
    opened = !clip_frames.empty();
    if (!opened) return;
    const size_t n = clip_frames.size();
    frame_ms.clear();
    for (const auto& f : clip_frames) frame_ms.push_back(f->info.ms);
    start_mark = 0;
    end_mark = int32_t(n) - 1;
    playhead = 0;
    playing = true;
    play_clock_ms = 0;
    // Restarting the clock here keeps the time the editor was closed out of the first playback
    // step.
    last_update = std::chrono::steady_clock::now();
    preview_index = -1;
    buttons.clear();
    // A zero strip width and an empty button list make clicks hit nothing until the first draw has
    // laid out the screen.
    strip_w = 0;
    thumbnails.assign(n, {});
    thumb_ready.reset(new std::atomic<uint8_t>[n]);
    for (size_t k = 0; k < n; ++k) thumb_ready[k] = 0;
    ahead_wanted = ahead_index = -1;
    decoder_stop = false;
    // Started last, because the worker reads the frames, flags and request fields as soon as it
    // runs.
    decoder = std::thread([this] { decode_worker(); });
}

void ClipEditor::close() {
    // Joining comes before the clearing below, since the worker may be in the middle of
    // decompressing a frame. The GIF writer is not joined here, so closing doesn't wait for an
    // export.
    stop_decoder();
    opened = false;
    clip_frames.clear();
    frame_ms.clear();
    thumbnails.clear();
    thumb_ready.reset();
    preview_pixels.clear();
    preview_pixels.shrink_to_fit();
    preview_index = -1;
    ahead_pixels.clear();
    ahead_pixels.shrink_to_fit();
    ahead_wanted = ahead_index = -1;
}

void ClipEditor::stop_decoder() {
    {
        // The flag is atomic, yet it is set under the mutex: otherwise the worker could test it,
        // miss the notification and then sleep for good, leaving join waiting.
        std::lock_guard lock(ahead_mutex);
        decoder_stop = true;
    }
    ahead_wake.notify_all();
    if (decoder.joinable()) decoder.join();
}

bool ClipEditor::decode_thumbnail(size_t k) {
    // Keeps its capacity between calls, so a run of thumbnails doesn't allocate a full frame each
    // time.
    thread_local std::vector<uint8_t> pixels;
    const ClipFrame& f = *clip_frames[k];
    if (!f.decompress(pixels)) return false;
    box_thumbnail(pixels.data(), f.width, f.height, thumbnails[k]);
    // The release store must follow the finished thumbnail. It pairs with the acquire load in
    // draw_strip, which then reads the words without a lock. A frame that fails stays unready and
    // is tried again when a later pass reaches it.
    thumb_ready[k].store(1, std::memory_order_release);
    return true;
}

// The thumbnails in their visiting order, a preview frame asked for going
// first; once they are done, only the preview frames, until stopped.
void ClipEditor::decode_worker() {
    const std::vector<int32_t> visits = thumbnail_visits(clip_frames.size());
    std::vector<uint8_t> pixels;
    for (size_t next = 0;;) {
        int32_t wanted = -1;
        {
            std::unique_lock lock(ahead_mutex);
            const auto asked = [this] { return ahead_wanted >= 0 && ahead_wanted != ahead_index; };
            // Sleeps only when no visits are left; until then a request is picked up between two
            // thumbnails. A request for the frame already held in ahead_pixels doesn't count as
            // new work.
            if (next == visits.size()) ahead_wake.wait(lock, [&] { return decoder_stop || asked(); });
            if (decoder_stop) return;
            if (asked()) wanted = ahead_wanted;
        }
        if (wanted < 0) {
            const int32_t k = visits[next++];
            if (!thumb_ready[size_t(k)].load(std::memory_order_acquire)) decode_thumbnail(size_t(k));
            continue;
        }
        // Decompressed outside the lock into a buffer of the worker's own, so want_ahead isn't
        // held up meanwhile. The swap below then hands over the pixels without copying them and
        // gets the old buffer back for reuse.
        const bool ok = clip_frames[size_t(wanted)]->decompress(pixels);
        {
            std::lock_guard lock(ahead_mutex);
            if (ok) {
                ahead_pixels.swap(pixels);
                ahead_index = wanted;
            } else if (ahead_wanted == wanted) {
                ahead_wanted = -1;  // the screen finds it broken itself
            }
        }
        // Also needed after a failure: take_preview may be waiting for this frame and goes on once
        // the request is withdrawn.
        ahead_wake.notify_all();
    }
}

void ClipEditor::want_ahead(int32_t k) {
    {
        std::lock_guard lock(ahead_mutex);
        if (ahead_wanted == k) return;
        ahead_wanted = k;
    }
    ahead_wake.notify_all();
}

bool ClipEditor::take_preview(int32_t k) {
    {
        // A frame the worker is on comes sooner from it than from a decompression of our own.
        std::unique_lock lock(ahead_mutex);
        // Returns at once when k was never requested. Otherwise it waits until the worker delivers
        // k, withdraws the request after a failure, or is stopped.
        ahead_wake.wait(lock, [&] { return ahead_wanted != k || ahead_index == k || decoder_stop; });
        if (ahead_index == k) {
            preview_pixels.swap(ahead_pixels);
            // After the swap ahead_pixels holds the previous preview's pixels, so its index must
            // not go on naming frame k.
            ahead_index = ahead_wanted = -1;
            return true;
        }
    }
    return clip_frames[size_t(k)]->decompress(preview_pixels);
}

// Applies the action behind a button id; only ids 2 and 3 need the caller and set result. Id 21,
// for instance, selects frame step 2, and the output scale wraps from index 3 to 0.
void ClipEditor::press_button(int32_t id, int& result) {
    if (id == 1) export_gif("clips");
    if (id == 2) result = kClipEditorOpenFolder;
    if (id == 3) result = kClipEditorClose;
    if (id == 4) output_scale = (output_scale + 1) % 4;
    if (id >= 10 && id <= 15) size_preset = id - 10;
    if (id >= 20 && id <= 22) frame_step = id - 19;
}

int ClipEditor::update(const ClipEditorInput& input) {
    if (!opened) return kClipEditorNothing;
    int result = kClipEditorNothing;
    const int32_t n = int32_t(clip_frames.size());
    for (int32_t key : input.keys) {
        switch (key) {
        case vk::Return: export_gif("clips"); break;
        case vk::Escape: result = kClipEditorClose; break;
        case vk::Space:
            playing = !playing;
            play_clock_ms = 0;
            break;
        case vk::Left:
            playing = false;
            playhead = std::max(playhead - 1, 0);
            break;
        case vk::Right:
            playing = false;
            playhead = std::min(playhead + 1, n - 1);
            break;
        case vk::Home:
            playing = false;
            playhead = start_mark;
            break;
        case vk::End:
            playing = false;
            playhead = end_mark;
            break;
        case 'I':
            start_mark = playhead;
            if (end_mark < playhead) end_mark = n - 1;
            break;
        case 'O':
            end_mark = playhead;
            // The mirror case: an end placed before the start moves the start to frame 0 instead
            // of leaving an inverted range.
            if (playhead < start_mark) start_mark = 0;
            break;
        default: break;
        }
    }

    const int32_t x = input.mouse_x, y = input.mouse_y;
    hovered = -1;
    // Maps the pixel offset to a frame in proportion: with 300 frames on a strip 600 wide, offset
    // 301 is frame 150. The product is taken in 64 bits so that long clips on wide strips can't
    // overflow it.
    if (strip_w > 0 && n > 0 && x >= strip_x && x < strip_x + strip_w && y >= strip_y && y < strip_y + strip_h)
        hovered = std::clamp(int32_t(int64_t(x - strip_x) * n / strip_w), 0, n - 1);
    if (hovered >= 0) {
        if (input.left_clicks > 0) {
            start_mark = hovered;
            if (end_mark < hovered) end_mark = n - 1;
            playhead = hovered;
            play_clock_ms = 0;
        }
        if (input.right_clicks > 0) {
            end_mark = hovered;
            if (hovered < start_mark) start_mark = 0;
            playhead = start_mark;
            play_clock_ms = 0;
        }
    } else if (input.left_clicks > 0) {
        // Reached only when the mouse is off the strip. Several clicks within one input press the
        // button once.
        for (const ClipButton& b : buttons)
            if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) {
                press_button(b.id, result);
                break;
            }
    }

    const auto now = std::chrono::steady_clock::now();
    play_clock_ms += std::chrono::duration<double, std::milli>(now - last_update).count();
    last_update = now;
    // Stepping or moving a mark can leave the playhead outside the range; playback then resumes
    // from the start mark.
    if (playing && (playhead < start_mark || playhead > end_mark)) playhead = start_mark;
    // Time spent paused is thrown away, so resuming doesn't jump ahead.
    if (!playing || start_mark == end_mark) play_clock_ms = 0;
    if (playing) {
        // Uses up whole frame times and carries the rest over: 40 ms on the clock with frames 16
        // ms apart advances two frames and leaves 8 ms. The cap bounds the catching up done in one
        // call.
        for (int k = 0; k < kMaxAdvance; ++k) {
            const double t =
                playhead < end_mark ? frame_ms[size_t(playhead) + 1] - frame_ms[size_t(playhead)] : kEndStepMs;
            if (t > play_clock_ms) break;
            play_clock_ms -= t;
            playhead = next_play_frame();
        }
        // Drops what a long stall leaves over. After 1000 ms with 16 ms frames, eight steps leave
        // 872 ms, which would otherwise make the following updates race.
        if (play_clock_ms > kStallMs) play_clock_ms = 0;
    }
    mouse_x = input.mouse_x;
    mouse_y = input.mouse_y;
    return result;
}

std::pair<int32_t, int32_t> ClipEditor::export_size() const {
    ClipCrop crop{0, 0, 1, 1};
    // The crop comes from the frame at the start mark, and its size applies to the whole export;
    // the lower bound of 1 below keeps a tiny crop from scaling to zero.
    if (!clip_frames.empty())
        crop = clip_frames[size_t(std::clamp(start_mark, 0, int32_t(clip_frames.size()) - 1))]->crop_for_preset(
            size_preset);
    const double scale = clip_output_scale(output_scale);
    return {std::max(1, nearest(crop.width * scale)), std::max(1, nearest(crop.height * scale))};
}

void ClipEditor::export_gif(const std::string& folder) {
    if (!opened || saving) return;
    // A writer that has finished stays joinable until joined, and assigning a new thread over a
    // joinable one terminates the program.
    join_gif_writer();
    std::vector<std::pair<int32_t, int32_t>> list = export_frame_list(frame_ms, start_mark, end_mark, frame_step);
    if (list.empty()) return;
    const auto [width, height] = export_size();
    GifExportJob job;
    // Shares ownership of the frames, so they outlive a close while the job still holds them.
    for (const auto& [index, delay] : list) job.frames.push_back(clip_frames[size_t(index)]);
    job.frame_list = std::move(list);
    job.width = width;
    job.height = height;
    job.size_preset = size_preset;
    std::error_code ec;
    fs::create_directories(folder, ec);
    job.path = free_gif_path(folder).string();
    job.meta = gif_meta;
    export_progress = 0;
    export_total = int32_t(job.frames.size());
    // Set before the thread starts, so a second request can't slip in before the writer runs.
    saving = true;
    gif_writer = std::thread([this, job = std::move(job)]() mutable { write_gif(std::move(job)); });
}

void ClipEditor::join_gif_writer() {
    if (gif_writer.joinable()) gif_writer.join();
}

void ClipEditor::set_meta(const GifMeta& meta) { gif_meta = meta; }

void ClipEditor::set_range(int32_t start, int32_t end) {
    const int32_t last = std::max(int32_t(clip_frames.size()) - 1, 0);
    start_mark = std::clamp(start, 0, last);
    // The end is clamped against the already clamped start, so a reversed range shrinks to one
    // frame: 12 to 3 on ten frames becomes 9 to 9.
    end_mark = std::clamp(end, start_mark, last);
    playhead = start_mark;
    play_clock_ms = 0;
}

void ClipEditor::set_size_preset(int32_t preset) { size_preset = std::clamp(preset, 0, kClipSizePresets - 1); }

void ClipEditor::set_output_scale(int32_t index) { output_scale = std::clamp(index, 0, 3); }

void ClipEditor::set_frame_step(int32_t step) { frame_step = std::clamp(step, 1, 3); }

void ClipEditor::set_palette_mode(bool global, int32_t dither) {
    use_global_palette = global;
    dither_strength = dither;
}

}  // namespace kr

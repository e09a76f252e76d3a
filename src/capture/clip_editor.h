#pragma once
// The clip editor: the recorded seconds of the clip ring, opened while the
// game stands still, played in a loop with a strip of thumbnails that a
// worker decodes coarse to fine (and, while the clip plays, the preview's
// next frame ahead of the screen); the player marks a range, picks a crop, an
// output scale and a frame step, and saves the range as a signed GIF on a
// writer thread of its own (gif_export.cpp). Its screen is drawn onto the
// overlay canvas (clip_editor_screen.cpp).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "capture/clip_frame.h"
#include "capture/gif_meta.h"

namespace kr {

struct OverlayCanvas;
struct GifExportJob;

// A clickable area of the last drawn screen, right and bottom edges excluded.
struct ClipButton {
    int32_t x = 0, y = 0, w = 0, h = 0;
    int32_t id = 0;  // 1 save, 2 open the GIF folder, 3 return, 4 output scale, 10-15 size, 20-22 step
};

// One frame's input, built by the engine while the editor is open.
struct ClipEditorInput {
    int32_t mouse_x = -1, mouse_y = -1;  // client pixels; -1 until the mouse moved over the window
    int32_t left_clicks = 0, right_clicks = 0;
    std::vector<int32_t> keys;  // virtual-key codes in the order pressed
};

inline constexpr int32_t kClipThumbWidth = 64, kClipThumbHeight = 36;
inline constexpr int32_t kClipSizePresets = 6;
// What update asks of its caller.
inline constexpr int kClipEditorNothing = 0, kClipEditorClose = 1, kClipEditorOpenFolder = 2;

// The output scales' factors and labels, by output_scale.
double clip_output_scale(int32_t index);
const char* clip_output_scale_label(int32_t index);
// "Full", "240x240", ... by size preset.
std::string clip_size_preset_label(int32_t preset);

// The (frame index, delay in hundredths of a second) pairs an export of the
// range start..end with the given step writes, from the frames' times in ms.
std::vector<std::pair<int32_t, int32_t>> export_frame_list(const std::vector<double>& times, int32_t start, int32_t end,
                                                           int32_t step);

// The frames the decode worker visits for n frames, in order: strides 64, 32,
// ... 1, each pass over 0, s, 2s, ... below n.
std::vector<int32_t> thumbnail_visits(size_t n);

// The 64 x 36 box-mean thumbnail of a frame's pixels as 0xFFRRGGBB words.
void box_thumbnail(const uint8_t* bgra, int32_t width, int32_t height, std::vector<uint32_t>& out);

struct ClipEditor {
    bool opened = false;
    GifMeta gif_meta;
    std::vector<std::shared_ptr<const ClipFrame>> clip_frames;
    std::vector<double> frame_ms;
    int32_t start_mark = 0, end_mark = 0;
    int32_t playhead = 0;
    int32_t hovered = -1;
    int32_t mouse_x = -1, mouse_y = -1;
    int32_t size_preset = 0;
    int32_t output_scale = 1;  // 1.0, 0.5, 1/3, 0.25
    int32_t frame_step = 1;
    bool use_global_palette = false;
    int32_t dither_strength = 4;
    bool playing = true;
    double play_clock_ms = 0;
    std::chrono::steady_clock::time_point last_update = std::chrono::steady_clock::now();
    std::vector<uint8_t> preview_pixels;
    int32_t preview_index = -1;
    std::vector<int32_t> preview_columns;
    std::vector<ClipButton> buttons;
    int32_t strip_x = 0, strip_y = 0, strip_w = 0, strip_h = 0;
    std::vector<std::vector<uint32_t>> thumbnails;
    std::unique_ptr<std::atomic<uint8_t>[]> thumb_ready;
    std::thread decoder;
    std::atomic<bool> decoder_stop{false};
    // The preview's next frame, which the decode worker decompresses ahead
    // while the clip plays, so the screen takes it without waiting; the three
    // are guarded by ahead_mutex.
    std::mutex ahead_mutex;
    std::condition_variable ahead_wake;
    int32_t ahead_wanted = -1;  // the frame asked for; -1 none
    int32_t ahead_index = -1;   // the frame ahead_pixels holds; -1 none
    std::vector<uint8_t> ahead_pixels;
    std::thread gif_writer;
    std::atomic<bool> saving{false};
    std::atomic<int32_t> export_progress{0}, export_total{0};
    std::atomic<double> bytes_per_pixel{0};
    std::mutex status_mutex;
    std::string status_text;

    ClipEditor() = default;
    ClipEditor(const ClipEditor&) = delete;
    ClipEditor& operator=(const ClipEditor&) = delete;
    // Stops the decode worker and waits for a GIF being written.
    ~ClipEditor();

    // Starts editing the frames (oldest first); stays closed with none.
    void open(std::vector<std::shared_ptr<const ClipFrame>> frames);
    // Stops the decode worker and drops the frames; a running export goes on.
    void close();
    void stop_decoder();
    // The frame playing goes to after the playhead: the next, or from the end
    // mark back to the start mark.
    int32_t next_play_frame() const { return playhead < end_mark ? playhead + 1 : start_mark; }
    // 0 nothing, 1 close the editor, 2 open the GIF folder; 0 at once when closed.
    int update(const ClipEditorInput& input);
    // Saves the marked range as a GIF in the folder on the writer thread;
    // nothing while closed or saving.
    void export_gif(const std::string& folder);
    void join_gif_writer();
    // The output width and height of an export.
    std::pair<int32_t, int32_t> export_size() const;
    // Decodes frame k's thumbnail; false when it does not decompress.
    bool decode_thumbnail(size_t k);

    void set_meta(const GifMeta& meta);
    void set_range(int32_t start, int32_t end);
    void set_size_preset(int32_t preset);
    void set_output_scale(int32_t index);
    void set_frame_step(int32_t step);
    void set_palette_mode(bool global, int32_t dither);
    bool is_open() const { return opened; }

    // The editor's screen over what the canvas holds (clip_editor_screen.cpp).
    void draw(OverlayCanvas& canvas);
    // The save button's text: "Save as Gif [ENTER]", or the progress while saving.
    std::string save_label() const;
    // "Output: <n> frames - <seconds>s - <w>x<h> px", with the size estimate after an export.
    std::string output_line() const;
    // The GIF writer thread's body (gif_export.cpp).
    void write_gif(GifExportJob job);

private:
    void decode_worker();
    // Asks the decode worker for frame k's pixels ahead of the preview.
    void want_ahead(int32_t k);
    // Frame k's pixels into preview_pixels: the worker's, when it has them, else decompressed here.
    bool take_preview(int32_t k);
    void press_button(int32_t id, int& result);
    // A text that is clicked: its width; it counts as hovered under the mouse.
    int32_t text_button(OverlayCanvas& canvas, int32_t s, int32_t lh, int32_t x, int32_t y, const std::string& text,
                        int32_t id, uint32_t normal, uint32_t hover);
    int32_t choice(OverlayCanvas& canvas, int32_t s, int32_t lh, int32_t x, int32_t y, const std::string& text,
                   int32_t id, bool selected);
    void draw_strip(OverlayCanvas& canvas, int32_t s);
    void draw_preview(OverlayCanvas& canvas, int32_t x0, int32_t y9, int32_t box_w, int32_t box_h);
};

}  // namespace kr

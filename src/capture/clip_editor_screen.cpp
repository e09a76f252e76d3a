// The clip editor's screen on the overlay canvas: a veil over what is drawn,
// the text rows with their choices, the thumbnail strip with its marks, the
// preview of the export's crop, the return button, the help line and the
// mouse cross. The veil, thumbnails, dimming and preview go straight into the
// canvas words; everything else through the canvas's primitives.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "capture/clip_editor.h"
#include "ui/bitmap_font.h"
#include "ui/overlay_canvas.h"

namespace kr {

namespace {

constexpr uint32_t kLabel = 0xFFAAAAAA, kButton = 0xFFFFFFFF, kHighlight = 0xFFFFDC5A;
constexpr uint32_t kEmptyCell = 0xFF1E1E1E, kCellBorder = 0xFF5A5A5A;
constexpr uint32_t kStartMark = 0xFF5ADC5A, kEndMark = 0xFFE65046, kPlayhead = 0xFFFFFFFF;
constexpr uint32_t kPreviewBack = 0xFF0C0C0C, kPreviewBorder = 0xFFC8C8C8, kHelp = 0xFF787878, kCross = 0xE6FFFFFF;

// A word at 95/255 of its alpha laid over black at alpha 160; a transparent
// word becomes black at alpha 160.
uint32_t veiled(uint32_t p) {
    // Opaque white gives a2 = 95 and out = 255, so each channel becomes 95 and the word
    // 0xFF5F5F5F. Dividing by out turns the weighted sum back into straight, unmultiplied colour.
    // As out is at least 160 there is no division by zero, and the largest product, 95 * 255 *
    // 255, fits in 32 bits.
    const uint32_t a = p >> 24;
    if (a == 0) return 0xA0000000u;
    const uint32_t a2 = 95 * a / 255, out = a2 + 160;
    auto channel = [&](int shift) { return ((95 * a * ((p >> shift) & 0xFFu)) / 255) / out; };
    return out << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
}

// The veil over every word, eight at a time where all eight are transparent
// (most of a HUD's canvas).
void veil(OverlayCanvas& c) {
    constexpr size_t kRun = 8;
    uint32_t* p = c.pixels;
    const size_t words = size_t(c.width) * size_t(c.height);
    size_t i = 0;
    for (; i + kRun <= words; i += kRun) {
        // Combining the alpha bytes tests eight words with one comparison; a single visible word
        // sends the whole run through veiled.
        uint32_t alphas = 0;
        for (size_t k = 0; k < kRun; ++k) alphas |= p[i + k] & 0xFF000000u;
        if (alphas == 0)
            std::fill_n(p + i, kRun, 0xA0000000u);
        else
            for (size_t k = 0; k < kRun; ++k) p[i + k] = veiled(p[i + k]);
    }
    // Handles the tail of fewer than eight words, such as the last one of 1001.
    for (; i < words; ++i) p[i] = veiled(p[i]);
}

bool on_canvas(const OverlayCanvas& c, int64_t x, int64_t y) { return x >= 0 && y >= 0 && x < c.width && y < c.height; }

}  // namespace

int32_t ClipEditor::text_button(OverlayCanvas& canvas, int32_t s, int32_t lh, int32_t x, int32_t y,
                                const std::string& text, int32_t id, uint32_t normal, uint32_t hover) {
    const int32_t w = canvas.text_width(text, s);
    const bool over = mouse_x >= x && mouse_x < x + w && mouse_y >= y && mouse_y < y + lh;
    canvas.draw_text(x, y, text, over ? hover : normal, s, true);
    // The stored rectangle is the same one used for the hover test, so what lights up is what the
    // next update lets the player click.
    buttons.push_back({x, y, w, lh, id});
    return w;
}

int32_t ClipEditor::choice(OverlayCanvas& canvas, int32_t s, int32_t lh, int32_t x, int32_t y, const std::string& text,
                           int32_t id, bool selected) {
    const int32_t w = canvas.text_width(text, s);
    const bool over = mouse_x >= x && mouse_x < x + w && mouse_y >= y && mouse_y < y + lh;
    // The selected colour wins over the hover colour, so the current choice stays recognizable
    // under the mouse.
    canvas.draw_text(x, y, text, selected ? kHighlight : over ? kButton : kLabel, s, true);
    buttons.push_back({x, y, w, lh, id});
    return w;
}

void ClipEditor::draw_strip(OverlayCanvas& c, int32_t s) {
    const int64_t n = int64_t(clip_frames.size());
    // Aims for 16:9 cells: a strip 30 high and 1248 wide wants cells 53 wide and gets 23 of them.
    // A clip with fewer frames than that gets one wider cell per frame.
    const int32_t cell_target = std::max(1, 16 * strip_h / 9);
    const int64_t cells = std::min<int64_t>(n, std::max(1, strip_w / cell_target));
    for (int64_t i = 0; i < cells; ++i) {
        // Each edge is computed from the cell index rather than by adding a rounded width, so the
        // cells meet without gaps and the last ends exactly at the strip's right edge.
        const int32_t cx0 = strip_x + int32_t(i * strip_w / cells), cx1 = strip_x + int32_t((i + 1) * strip_w / cells);
        // The cell stands for a span of frames and shows the first one already decoded. With 300
        // frames in 23 cells, cell 0 covers frames 0 to 12, so it can show a picture long before
        // all of them are done.
        const int64_t f0 = i * n / cells, f1 = std::max(f0 + 1, (i + 1) * n / cells);
        int64_t shown = -1;
        for (int64_t f = f0; f < f1 && shown < 0; ++f)
            if (thumb_ready[size_t(f)].load(std::memory_order_acquire)) shown = f;
        // Inset by one pixel on each side to leave room for the border drawn below.
        const int32_t ix = cx0 + 1, iy = strip_y + 1, iw = cx1 - cx0 - 2, ih = strip_h - 2;
        if (shown >= 0 && iw > 0 && ih > 0) {
            const std::vector<uint32_t>& thumb = thumbnails[size_t(shown)];
            for (int32_t r = 0; r < ih; ++r)
                for (int32_t col = 0; col < iw; ++col)
                    if (on_canvas(c, ix + col, iy + r))
                        c.pixels[size_t(iy + r) * size_t(c.width) + size_t(ix + col)] =
                            thumb[size_t(r * kClipThumbHeight / ih) * kClipThumbWidth +
                                  size_t(col * kClipThumbWidth / iw)];
        } else if (shown < 0) {
            c.fill_rect(ix, iy, iw, ih, kEmptyCell);
        }
        c.fill_rect(cx0, strip_y, cx1 - cx0, 1, kCellBorder);
        c.fill_rect(cx0, strip_y + strip_h - 1, cx1 - cx0, 1, kCellBorder);
        c.fill_rect(cx0, strip_y, 1, strip_h, kCellBorder);
        c.fill_rect(cx1 - 1, strip_y, 1, strip_h, kCellBorder);
    }
    for (int32_t x = strip_x; x < strip_x + strip_w; ++x) {
        // The same mapping from pixel to frame as in update, so the dimmed columns are exactly
        // those whose click would pick a frame outside the marks.
        const int64_t f = int64_t(x - strip_x) * n / strip_w;
        if (f >= start_mark && f <= end_mark) continue;
        for (int32_t y = strip_y; y < strip_y + strip_h; ++y) {
            if (!on_canvas(c, x, y)) continue;
            uint32_t& p = c.pixels[size_t(y) * size_t(c.width) + size_t(x)];
            // Quarters red, green and blue in one step; the mask removes bits shifted in from the
            // neighbouring channel, and alpha is put back unchanged. A channel of 200 becomes 50.
            p = ((p >> 2) & 0x3F3F3Fu) | (p & 0xFF000000u);
        }
    }
    // Adding 0.5 aims at the middle of the frame's share of the strip: frame 150 of 300 on a strip
    // 600 wide lies at offset 301.
    auto pos = [&](int32_t k) { return strip_x + int32_t((k + 0.5) * strip_w / double(n)); };
    const int32_t bar_y = strip_y - 2 * s, bar_h = strip_h + 4 * s;
    c.fill_rect(pos(start_mark) - s, bar_y, 2 * s, bar_h, kStartMark);
    c.fill_rect(pos(end_mark) - s, bar_y, 2 * s, bar_h, kEndMark);
    // Drawn after the marks, so this bar stays visible where they coincide. The hovered frame
    // replaces the playhead here, as it does in the preview.
    if (hovered < 0)
        c.fill_rect(pos(playhead) - s / 2, bar_y, s, bar_h, kPlayhead);
    else
        c.fill_rect(pos(hovered) - s / 2, bar_y, s, bar_h, kHighlight);
}

void ClipEditor::draw_preview(OverlayCanvas& c, int32_t x0, int32_t y9, int32_t box_w, int32_t box_h) {
    const int32_t k = hovered >= 0 ? hovered : playhead;
    if (k < 0 || size_t(k) >= clip_frames.size()) return;
    const ClipFrame& frame = *clip_frames[size_t(k)];
    // Pixels are fetched only when the shown frame changes. After a failure the index goes back to
    // -1, so the next draw tries again instead of showing pixels of uncertain content.
    if (preview_index != k) {
        if (!take_preview(k)) {
            preview_index = -1;
            return;
        }
        preview_index = k;
    }
    // Must come after take_preview, which clears the request when it takes a frame. While the
    // mouse is on the strip, the next frame shown depends on the mouse, so nothing is asked for.
    if (playing && hovered < 0) want_ahead(next_play_frame());
    const ClipCrop crop = frame.crop_for_preset(size_preset);
    // The tighter side decides the scale, which keeps the crop's proportions. For a 1000 x 700
    // crop in an 853 x 479 box, 477/700 is below 851/1000, so the height limits it. Subtracting 2
    // leaves a pixel of margin on each side.
    const double f = std::min(double(box_h - 2) / crop.height, double(box_w - 2) / crop.width);
    const int32_t dw = std::max(1, int32_t(f * crop.width)), dh = std::max(1, int32_t(f * crop.height));
    const int32_t left = x0 + (box_w - dw) / 2, top = y9 + (box_h - dh) / 2;
    preview_columns.resize(size_t(dw));
    // The source column of each output pixel is worked out once and reused for every row. The
    // limit guards against j / f rounding up to the crop's width.
    for (int32_t j = 0; j < dw; ++j) preview_columns[size_t(j)] = crop.x + std::min(int32_t(j / f), crop.width - 1);
    // The frame's bytes blue, green, red, alpha read as one little-endian word are 0xAARRGGBB.
    const uint8_t* px = preview_pixels.data();
    // Cuts the columns to those on the canvas: with left at -10 the first drawn column is 10. The
    // row pointer below is already offset by left, so only these columns may be written through
    // it.
    const int32_t j0 = std::clamp(-left, 0, dw), j1 = std::clamp(c.width - left, j0, dw);
    for (int32_t t = 0; t < dh; ++t) {
        const int32_t y = top + t;
        if (y < 0 || y >= c.height) continue;
        const uint8_t* row = px + size_t(crop.y + std::min(int32_t(t / f), crop.height - 1)) * size_t(frame.width) * 4;
        uint32_t* out = c.pixels + size_t(y) * size_t(c.width) + left;
        for (int32_t j = j0; j < j1; ++j) {
            uint32_t word;
            // memcpy reads the four bytes as a word without breaking alignment or aliasing rules.
            std::memcpy(&word, row + size_t(preview_columns[size_t(j)]) * 4, 4);
            out[j] = word | 0xFF000000u;
        }
    }
}

std::string ClipEditor::save_label() const {
    if (!saving) return "Save as Gif [ENTER]";
    return "Saving gif... " + std::to_string(export_progress.load()) + "/" + std::to_string(export_total.load());
}

std::string ClipEditor::output_line() const {
    // Built by the same function as the export, so the frame count and duration shown are those a
    // save would use for the current marks.
    const auto list = export_frame_list(frame_ms, start_mark, end_mark, frame_step);
    int64_t delays = 0;
    for (const auto& entry : list) delays += entry.second;
    const auto [out_w, out_h] = export_size();
    char text[256];
    std::snprintf(text, sizeof text, "Output: %zu frames - %.1fs - %dx%d px", list.size(), double(delays) / 100, out_w,
                  out_h);
    std::string line = text;
    if (const double bpp = bytes_per_pixel.load(); bpp > 0) {
        // Starting the product with the double bpp avoids integer overflow. At 0.5 bytes per
        // pixel, 100 frames of 640 x 360 come to about 11.0 MB.
        std::snprintf(text, sizeof text, " - about %.1f MB", out_w * bpp * out_h * double(list.size()) / 1048576);
        line += text;
    }
    return line;
}

void ClipEditor::draw(OverlayCanvas& canvas) {
    if (!opened) return;
    // The veil changes the entire canvas and later steps write words directly, so every dirty
    // entry is set here.
    std::fill(canvas.dirty.begin(), canvas.dirty.end(), uint8_t(1));
    veil(canvas);
    // The list is rebuilt on each draw; without this, clicks could hit areas from an earlier
    // layout.
    buttons.clear();

    // Layout unit in whole pixels: 3 at a height of 1080, 2 at 720, and never below 1 on small
    // canvases.
    const int32_t s = std::max(1, canvas.height / 360);
    const int32_t line = canvas.font && canvas.font->usable() ? canvas.font->line_height : 7;
    const int32_t lh = s * (line + 3), x0 = 8 * s;
    canvas.draw_text(x0, 6 * s, "REPLAY CLIP EDITOR - Right/Left click on frames to set clip start and end points.",
                     kLabel, s, true);

    const int32_t y1 = 6 * s + lh;
    const int32_t save_w = text_button(canvas, s, lh, x0, y1, save_label(), 1, kButton, kHighlight);
    {
        std::lock_guard lock(status_mutex);
        if (!status_text.empty()) canvas.draw_text(x0 + save_w + 24 * s, y1, status_text, kLabel, s, true);
    }
    const int32_t y2 = y1 + lh;
    text_button(canvas, s, lh, x0, y2, "Open gif directory", 2, kButton, kHighlight);

    const int32_t y3 = y2 + lh;
    canvas.draw_text(x0, y3, "Size:", kLabel, s, true);
    int32_t x = x0 + canvas.text_width("Size: ", s) + 6 * s;
    // Ids 10 to 15 must match press_button, which subtracts 10 to get the preset.
    for (int32_t p = 0; p < kClipSizePresets; ++p)
        x += choice(canvas, s, lh, x, y3, clip_size_preset_label(p), 10 + p, p == size_preset) + 12 * s;

    const int32_t y4 = y3 + lh;
    text_button(canvas, s, lh, x0, y4, std::string("Output scale: ") + clip_output_scale_label(output_scale), 4,
                kButton, kHighlight);

    const int32_t y5 = y4 + lh;
    canvas.draw_text(x0, y5, "Frame step:", kLabel, s, true);
    x = x0 + canvas.text_width("Frame step: ", s) + 6 * s;
    // Ids 20 to 22 here are undone by the 19 that press_button subtracts.
    for (int32_t step = 1; step <= 3; ++step)
        x += choice(canvas, s, lh, x, y5, std::to_string(step), 19 + step, step == frame_step) + 12 * s;

    const int32_t y6 = y5 + lh;
    canvas.draw_text(x0, y6, output_line(), kLabel, s, true);

    const int32_t y7 = y6 + lh;
    canvas.draw_text(x0, y7,
                     "Left click - start clip on hovered frame. Right click - end clip on hovered frame. Frame = " +
                         std::to_string(hovered >= 0 ? hovered : playhead),
                     kLabel, s, true);

    // Kept in members because draw_strip reads them now and update uses them later to find the
    // hovered frame, so they must be set before the strip is drawn.
    strip_x = x0;
    strip_y = y7 + lh + 2 * s;
    strip_w = canvas.width - 16 * s;
    strip_h = 15 * s;
    draw_strip(canvas, s);

    const int32_t y9 = strip_y + strip_h + 6 * s;
    int32_t box_w = 2 * canvas.width / 3, box_h = 9 * box_w / 16;
    // Shrinks the preview when it would run into the bottom row. At 1280 x 720 with a line height
    // of 7, y9 is 218 and the box 479 high, which passes the limit of 688; it becomes 470 high and
    // 835 wide, still about 16:9.
    if (y9 + box_h > canvas.height - 6 * s - lh) {
        box_h = std::max(16, canvas.height - 6 * s - lh - y9);
        box_w = 16 * box_h / 9;
    }
    canvas.fill_rect(x0, y9, box_w, box_h, kPreviewBack);
    draw_preview(canvas, x0, y9, box_w, box_h);
    // Drawn one pixel outside the box, so the border covers none of the preview.
    canvas.draw_rect(x0 - 1, y9 - 1, box_w + 2, box_h + 2, kPreviewBorder);

    const int32_t bottom = canvas.height - 2 * s - lh;
    const int32_t back_w = text_button(canvas, s, lh, x0, bottom, "Return to game [ESC]", 3, kButton, kHighlight);
    canvas.draw_text(x0 + back_w + 30 * s, bottom,
                     std::string(playing ? "Space pause" : "Space play") +
                         "   Left/Right step   I/O start/end at this frame   Home/End go to start/end",
                     kHelp, s, true);

    // Skipped while the position is still -1, before the mouse has moved over the window. The
    // cross comes last, on top of everything, and its arms leave a gap of two pixels either way so
    // the point aimed at stays visible.
    if (mouse_x >= 0) {
        const int32_t mx = mouse_x, my = mouse_y;
        canvas.fill_rect(mx - 8, my - 1, 6, 2, kCross);
        canvas.fill_rect(mx + 3, my - 1, 6, 2, kCross);
        canvas.fill_rect(mx - 1, my - 8, 2, 6, kCross);
        canvas.fill_rect(mx - 1, my + 3, 2, 6, kCross);
    }
}

}  // namespace kr

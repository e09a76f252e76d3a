#include "capture/gif_palette.h"

#include <algorithm>
#include <cmath>

namespace kr {
namespace {

// A 6-bit channel value widened to 8 bits (0 -> 0, 63 -> 255).
inline int widen6(uint32_t v) { return int(v * 4 + (v >> 4)); }
inline int cell_red(uint32_t cell) { return widen6(cell >> 12); }
inline int cell_green(uint32_t cell) { return widen6((cell >> 6) & 63); }
inline int cell_blue(uint32_t cell) { return widen6(cell & 63); }
inline int cell_channel(uint32_t cell, int axis) {
    return axis == 0 ? cell_red(cell) : axis == 1 ? cell_green(cell) : cell_blue(cell);
}

struct FrameBox {
    size_t begin, end;
    PaletteBoxStats stats;
};

inline int sample_channel(int32_t sample, int axis) { return (sample >> (16 - 8 * axis)) & 0xFF; }

}  // namespace

PaletteBoxStats palette_box_stats(const std::vector<PaletteCell>& cells, size_t begin, size_t end) {
    PaletteBoxStats s;
    double sum_squares = 0;
    for (size_t i = begin; i < end; ++i) {
        const double w = cells[i].second;
        const double r = cell_red(cells[i].first), g = cell_green(cells[i].first), b = cell_blue(cells[i].first);
        s.weight += w;
        s.sum_r += w * r;
        s.sum_g += w * g;
        s.sum_b += w * b;
        sum_squares += w * (r * r + g * g + b * b);
    }
    s.error = sum_squares - (s.sum_r * s.sum_r + s.sum_g * s.sum_g + s.sum_b * s.sum_b) / std::max(s.weight, 1.0);
    return s;
}

void build_global_palette(GifPalette& palette, const std::vector<std::vector<uint8_t>>& frames, int width, int height) {
    const size_t pixels = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    std::vector<std::vector<int32_t>> boxes(1);
    for (const auto& frame : frames) {
        const size_t available = std::min(pixels, frame.size() / 3);
        for (size_t i = 0; i < available; i += 7) {
            const uint8_t* p = frame.data() + 3 * i;
            boxes[0].push_back(int32_t(p[0]) * 65536 + int32_t(p[1]) * 256 + p[2]);
        }
    }

    while (boxes.size() < 256) {
        size_t largest = 0;
        for (size_t i = 1; i < boxes.size(); ++i)
            if (boxes[i].size() > boxes[largest].size()) largest = i;
        std::vector<int32_t>& box = boxes[largest];
        if (box.size() < 2) break;

        int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
        for (int32_t s : box)
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], sample_channel(s, c));
                hi[c] = std::max(hi[c], sample_channel(s, c));
            }
        int axis = hi[1] - lo[1] > hi[0] - lo[0] ? 1 : 0;
        if (hi[2] - lo[2] > hi[axis] - lo[axis]) axis = 2;

        if (hi[axis] - lo[axis] != 0) {
            std::sort(box.begin(), box.end(),
                      [axis](int32_t a, int32_t b) { return sample_channel(a, axis) < sample_channel(b, axis); });
            const size_t keep = box.size() / 2;
            std::vector<int32_t> upper(box.begin() + keep, box.end());
            box.resize(keep);
            boxes.push_back(std::move(upper));
        } else {
            // One colour fills the largest box: peel off a sample while other boxes can still split.
            bool other_splittable = false;
            for (size_t i = 0; i < boxes.size(); ++i)
                if (i != largest && boxes[i].size() >= 2) other_splittable = true;
            if (!other_splittable) break;
            const int32_t first = box.front();
            box.erase(box.begin());
            boxes.push_back({first});
        }
    }

    palette.colours.fill(0);
    palette.count = 0;
    for (const auto& box : boxes) {
        if (box.empty() || palette.count >= 256) continue;
        int64_t sum[3] = {0, 0, 0};
        for (int32_t s : box)
            for (int c = 0; c < 3; ++c) sum[c] += sample_channel(s, c);
        for (int c = 0; c < 3; ++c) palette.colours[3 * palette.count + c] = uint8_t(sum[c] / int64_t(box.size()));
        ++palette.count;
    }

    palette.map.assign(32768, 0);
    for (int index = 0; index < 32768; ++index) {
        const int r = ((index >> 10) & 31) * 255 / 31;
        const int g = ((index >> 5) & 31) * 255 / 31;
        const int b = (index & 31) * 255 / 31;
        int best = 0, best_distance = 1 << 30;
        for (int i = 0; i < palette.count; ++i) {
            const int dr = r - palette.colours[3 * i], dg = g - palette.colours[3 * i + 1],
                      db = b - palette.colours[3 * i + 2];
            const int d = dr * dr + dg * dg + db * db;
            if (d < best_distance) {
                best_distance = d;
                best = i;
            }
        }
        palette.map[index] = uint8_t(best);
    }
}

void build_frame_palette(GifPalette& palette, const uint8_t* rgb, size_t pixel_count) {
    palette.colours.fill(0);
    palette.map.clear();
    if (pixel_count == 0) {
        palette.count = 1;
        return;
    }

    std::vector<uint32_t> histogram(64 * 64 * 64, 0);
    for (size_t i = 0; i < pixel_count; ++i) {
        const uint8_t* p = rgb + 3 * i;
        ++histogram[(p[0] >> 2) * 4096 + (p[1] >> 2) * 64 + (p[2] >> 2)];
    }
    std::vector<PaletteCell> cells;
    for (uint32_t c = 0; c < histogram.size(); ++c)
        if (histogram[c]) cells.emplace_back(c, histogram[c]);

    std::vector<FrameBox> boxes;
    boxes.push_back({0, cells.size(), palette_box_stats(cells, 0, cells.size())});
    while (boxes.size() < 256) {
        size_t worst = 0;
        for (size_t i = 1; i < boxes.size(); ++i)
            if (boxes[i].stats.error > boxes[worst].stats.error) worst = i;
        FrameBox box = boxes[worst];
        if (box.stats.error <= 0.5 || box.end - box.begin < 2) break;

        const double mean[3] = {box.stats.sum_r / box.stats.weight, box.stats.sum_g / box.stats.weight,
                                box.stats.sum_b / box.stats.weight};
        double spread[3] = {0, 0, 0};
        for (size_t i = box.begin; i < box.end; ++i)
            for (int c = 0; c < 3; ++c) {
                const double d = cell_channel(cells[i].first, c) - mean[c];
                spread[c] += cells[i].second * d * d;
            }
        int axis = 0;
        for (int c = 1; c < 3; ++c)
            if (spread[c] > spread[axis]) axis = c;

        const auto middle = std::partition(cells.begin() + box.begin, cells.begin() + box.end,
                                           [axis, m = mean[axis]](const PaletteCell& cell) {
                                               return cell_channel(cell.first, axis) <= m;
                                           });
        const size_t split = size_t(middle - cells.begin());
        if (split == box.begin || split == box.end) break;
        boxes[worst] = {box.begin, split, palette_box_stats(cells, box.begin, split)};
        boxes.push_back({split, box.end, palette_box_stats(cells, split, box.end)});
    }

    palette.count = int32_t(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        const PaletteBoxStats& s = boxes[i].stats;
        const double sums[3] = {s.sum_r, s.sum_g, s.sum_b};
        for (int c = 0; c < 3; ++c)
            palette.colours[3 * i + c] = uint8_t(std::clamp(std::lround(sums[c] / s.weight), 0L, 255L));
    }
}

}  // namespace kr

#include "entities/world_cell_hooks.h"

#include "lua/random_unit.h"

namespace kr {

namespace {

inline constexpr uint32_t kShadeMask = 0xff0000u;

// The word index of (x, y) in a window at (ox, oy); -1 outside it.
int64_t window_index(int64_t x, int64_t y, int64_t ox, int64_t oy) {
    const int64_t dx = x - ox, dy = y - oy;
    if (dx < 0 || dx >= kReadbackW || dy < 0 || dy >= kReadbackH) return -1;
    return dy * kReadbackW + dx;
}

int64_t readback_index(const CellReadback& r, int x, int y) {
    return r.cells.empty() ? -1 : window_index(x, y, r.origin_x, r.origin_y);
}

// Writes the word into the GPU window; with clear_aux also 8 zero companion bytes. False outside the window.
void write_gpu_cell(const CellWriteTarget& t, int x, int y, uint32_t word, bool clear_aux) {
    const WindowOrigin o = t.window ? t.window() : WindowOrigin{};
    const int64_t k = window_index(x, y, o.x, o.y);
    if (k < 0) return;
    if (t.write_cells) t.write_cells(uint64_t(k) * 4, &word, 4);
    if (clear_aux && t.write_cell_aux) {
        const uint64_t zero = 0;
        t.write_cell_aux(uint64_t(k) * 8, &zero, 8);
    }
}

// A colour channel: clamped to [0, 1] (NaN counts as 0), scaled to 255 and truncated.
uint32_t channel(double v) { return uint32_t((v > 0 ? (v < 1 ? v : 1) : 0) * 255); }

}  // namespace

void set_cell(const CellWriteTarget& t, int x, int y, int material) {
    if (!t.readback) return;
    const CellReadback r = t.readback();
    if (r.cells.empty() || material < 0 || size_t(material) >= t.material_count) return;
    const int64_t i = readback_index(r, x, y);
    uint32_t word = 0;
    if (material != 0) {
        if (i >= 0)
            word = uint32_t(material) | (r.cells[size_t(i)] & kShadeMask);
        else
            word = uint32_t(material) | (t.rng ? uint32_t(random_unit(*t.rng) * 255) << 16 : 0u);
    }
    if (i >= 0) r.cells[size_t(i)] = word;
    write_gpu_cell(t, x, y, word, true);
}

void write_cell_word(const CellWriteTarget& t, int x, int y, uint32_t word) {
    if (t.readback) {
        const CellReadback r = t.readback();
        if (const int64_t i = readback_index(r, x, y); i >= 0) r.cells[size_t(i)] = word;
    }
    write_gpu_cell(t, x, y, word, false);
}

void debug_mark(std::vector<DebugMark>& marks, double x, double y, const std::string& text, double r, double g,
                double b) {
    const uint32_t colour = 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
    marks.push_back({x, y, text.empty() ? std::string("x") : text, colour});
}

}  // namespace kr

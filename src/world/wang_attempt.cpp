/*
 * Tests one laid-out map for a way from its top row to its bottom row and repairs it when
 * accepted. check() edits the map itself first, then searches on a copy, so that path marks never
 * reach the result. finish() must follow check() on the same object, since it uses the rectangles,
 * path end and parent links recorded there. Both write through put(), whose target picture is
 * chosen by on_work_.
 */
#include "world/wang_attempt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <queue>

#include "lua/seed_state.h"
#include "world/wang_map.h"

namespace kr {

namespace {

constexpr uint32_t kMarkerColours[] = {0x00AC6E, 0x70D79E, 0x70D79F, 0x70D7A1, 0x7868FF,
                                       0xC35700, 0xFF0080, 0xFF00FF, 0xFF0AFF};

bool is_marker(uint32_t c) {
    for (uint32_t m : kMarkerColours)
        if (c == m) return true;
    return false;
}

// Coffee counts as passable because finish() opens the coffee regions that the found path crosses.
bool passable(uint32_t c) { return c == kWangOpen || c == kWangCoffee || c == 0xCFF7C8 || c == 0x8AFF80; }

// The built-in surface-entry overlay, 256 pixels wide: runs per row of
// G (0, 64, 0), B (0, 0, 64), W (254, 254, 254) and K (black), from column 0.
enum OverlayKind : char { kG = 'G', kB = 'B', kW = 'W', kK = 'K' };
const char* const kOverlayRows[] = {
    "G142 W1 B15 G98",
    "G143 W1 B14 G98",
    "G72 K72 W1 B13 G5 K26 G67",
    "G69 K76 W1 B12 G4 K28 G66",
    "G68 K78 W1 B11 G3 K29 G66",
    "G67 K80 W1 B10 G2 K31 G65",
    "G66 K82 W1 B9 G1 K33 G64",
    "G66 K83 W1 B8 K35 G63",
    "G65 K85 W1 B7 K37 G61",
    "G65 K86 W1 B6 K38 G60",
    "G64 K133 G59",
    "G62 K135 G59",
    "G61 K137 G58",
    "G60 K138 G58",
    "G59 K140 G57",
    "G57 K142 G57",
    "G56 K143 G57",
    "G55 K144 G57",
    "G54 K145 G57",
    "G53 K146 G57",
    "G52 K147 G57",
    "G51 K148 G57",
};
constexpr int kOverlayWidth = 256, kOverlayRowsTotal = 51;

// The overlay kind at (x, y); K outside the listed rows and columns.
char overlay_at(int x, int y) {
    // Built once, on the first call, and only read afterwards.
    static const std::vector<char> grid = [] {
        std::vector<char> g(size_t(kOverlayWidth) * kOverlayRowsTotal, kK);
        for (int y = 0; y < kOverlayRowsTotal; ++y) {
            // The table lists 22 rows; rows 22 to 50 repeat this last pattern.
            const char* p = y < 22 ? kOverlayRows[y] : "G50 K149 G57";
            int x = 0;
            while (*p) {
                const char kind = *p++;
                char* end = nullptr;
                const int n = int(std::strtol(p, &end, 10));
                p = end;
                for (int i = 0; i < n && x < kOverlayWidth; ++i) g[size_t(y) * kOverlayWidth + x++] = kind;
                while (*p == ' ') ++p;
            }
        }
        return g;
    }();
    if (x < 0 || y < 0 || x >= kOverlayWidth || y >= kOverlayRowsTotal) return kK;
    return grid[size_t(y) * kOverlayWidth + x];
}

struct QueuedPixel {
    int x, y;
    int64_t distance;
    uint64_t order;
    // With std::greater the queue yields the pixel nearest the bottom row first, and among equals
    // the one queued earliest. The unique order number makes the search repeatable.
    bool operator>(const QueuedPixel& o) const {
        return distance != o.distance ? distance > o.distance : order > o.order;
    }
};

}  // namespace

uint32_t rgb_at(const std::vector<uint8_t>& map, int width, int x, int y) {
    const uint8_t* p = &map[(size_t(y) * width + x) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

static void set_rgb(std::vector<uint8_t>& map, size_t index, uint32_t c) {
    map[index * 3] = uint8_t(c >> 16);
    map[index * 3 + 1] = uint8_t(c >> 8);
    map[index * 3 + 2] = uint8_t(c);
}

// Recolours the four-connected region around (x, y). The start pixel is painted without comparing
// it to `from`, so callers check its colour first. An explicit stack keeps large regions from
// exhausting the call stack. When `from` equals `to`, the fill stops at the start pixel.
void flood_fill_rgb(std::vector<uint8_t>& map, int width, int height, int x, int y, uint32_t from, uint32_t to) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    std::vector<uint8_t> seen(size_t(width) * height, 0);
    std::vector<int> stack;
    stack.reserve(256);
    set_rgb(map, size_t(y) * width + x, to);
    seen[size_t(y) * width + x] = 1;
    stack.push_back(y * width + x);
    const int dx[4] = {0, -1, 1, 0}, dy[4] = {-1, 0, 0, 1};
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int px = i % width, py = i / width;
        for (int k = 0; k < 4; ++k) {
            const int nx = px + dx[k], ny = py + dy[k];
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
            const size_t n = size_t(ny) * width + nx;
            const uint32_t c = rgb_at(map, width, nx, ny);
            if (seen[n] || c != from || c == to) continue;
            seen[n] = 1;
            set_rgb(map, n, to);
            stack.push_back(int(n));
        }
    }
}

// Takes over the map's pixels but keeps a reference to colour_groups, so that vector must outlive
// the attempt. The map must hold width * height * 3 bytes, because reads are not bounds-checked.
WangAttempt::WangAttempt(std::vector<uint8_t> map, int width, int height, bool entry_overlay, bool marker_rects,
                         const std::vector<int32_t>& colour_groups, int x_rel, int y_rel)
    : map_(std::move(map)),
      width_(width),
      height_(height),
      entry_overlay_(entry_overlay),
      marker_rects_(marker_rects),
      groups_(colour_groups),
      x_rel_(x_rel),
      y_rel_(y_rel) {
    rects_.reserve(32);
}

void WangAttempt::put(int index, uint32_t c) {
    if (index >= 0 && size_t(index) < size_t(width_) * height_) set_rgb(current(), size_t(index), c);
}

// Converts world x 159 to a map column, at 512 world cells per biome cell and 10 per pixel. x_rel
// 0 gives 15, x_rel -1 gives 67, and x_rel 1 gives -35, which on_main_path() rejects.
int WangAttempt::entry_column() const { return int(std::trunc((159.0 - x_rel_ * 512.0) / 10.0)); }

bool WangAttempt::on_main_path() const {
    const int col = entry_column();
    return y_rel_ < 29 && col > 0 && col < width_ && width_ > 6;
}

// Squares that reach past the map's last pixel are cut there.
int WangAttempt::carve_entry() {
    // Writes to whichever picture is current: the working copy during check(), the map itself
    // during finish(). Both calls are needed, as the copy is never written back.
    const int col = entry_column();
    for (int row = 0; row <= 6; ++row)
        for (int k = 0; k <= 6; ++k) put(row * width_ + col + k, kWangOpen);
    return col;
}

// Finds the room below and to the right of each marker and fills it, so that the path search
// cannot run through it; finish() opens it again. The size comes from the rectangle's top row and
// left column alone, and whatever lies inside is overwritten. Because filling happens during the
// scan, later markers see earlier rectangles as closed.
void WangAttempt::reserve_marker_rects(uint32_t open, uint32_t fill) {
    auto is_open = [&](uint32_t c) {
        const uint32_t r = c >> 16, g = c >> 8 & 255, b = c & 255;
        return c == open || (r == g && g == b && r >= 1 && r <= 50);
    };
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            if (!is_marker(get(x, y))) continue;
            const int x0 = x + 1, y0 = y + 1;
            // A marker on the last row or column has no room for a rectangle.
            if (x0 >= width_ || y0 >= height_) continue;
            // Starting one short makes a closed corner an empty rectangle, whose loops do not run.
            // For a marker at (4, 2) with five open pixels rightwards and three downwards from (5,
            // 3), the result is {5, 3, 9, 5}.
            int x1 = x0 - 1, y1 = y0 - 1;
            while (x1 + 1 < width_ && is_open(get(x1 + 1, y0))) ++x1;
            while (y1 + 1 < height_ && is_open(get(x0, y1 + 1))) ++y1;
            rects_.push_back({x0, y0, x1, y1});
            for (int ry = y0; ry <= y1; ++ry)
                for (int rx = x0; rx <= x1; ++rx) put(ry * width_ + rx, fill);
        }
}

bool WangAttempt::check() {
    on_work_ = false;
    if (marker_rects_) reserve_marker_rects(kWangOpen, kWangSolid);
    if (entry_overlay_)
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const char k = overlay_at(x, y);
                if (k == kG) put(y * width_ + x, kWangSolid);
                if (k == kB) put(y * width_ + x, kWangOpen);
                if (k == kW) put(y * width_ + x, kWangEntryStamp);
            }
    // The copy is taken after the rectangles and overlay are drawn, so the search sees them; the
    // entry carving and path marks that follow stay in the copy.
    work_ = map_;
    on_work_ = true;
    const bool main = on_main_path();
    // Column 142 is where the overlay's first row has its single W pixel.
    const int start = entry_overlay_ ? 142 : main ? carve_entry() : 0;
    bool accepted = find_path(start, main);
    // A map over the limit passes even when the search failed; path_end_ is then still -1 and
    // finish() has no path to walk.
    if (height_ > wang_height_limit()) accepted = true;
    return accepted;
}

// Searches from one given column when `single` is set, otherwise from each open pixel of the top
// row from `start` on. The visited marks are kept between those starts, so an area that led
// nowhere is not searched again.
bool WangAttempt::find_path(int start, bool single) {
    parent_.assign(size_t(width_) * height_, -1);
    visited_.assign(size_t(width_) * height_, 0);
    order_ = 0;
    if (single) return start >= 0 && start < width_ && path_search(start, 0);
    for (int x = std::max(start, 0); x < width_;) {
        const uint32_t c = get(x, 0);
        if (c == kWangOpen) {
            if (path_search(x, 0)) return true;
        } else if (c == kWangCoffee) {
            flood_fill_rgb(work_, width_, height_, x, 0, kWangCoffee, kWangOpen);
            // Leaves x unchanged, so the same pixel is looked at again, now open, and starts a
            // search.
            continue;
        }
        ++x;
    }
    return false;
}

// Best-first search that prefers pixels closer to the bottom row. It finds a path if one exists,
// though not necessarily the shortest. The start pixel is taken without a passable() test, which
// lets a search begin on the overlay's stamped pixel.
bool WangAttempt::path_search(int x, int y) {
    std::priority_queue<QueuedPixel, std::vector<QueuedPixel>, std::greater<>> queue;
    auto take = [&](int px, int py, int parent) {
        const int i = py * width_ + px;
        put(i, kWangPathMark);
        // Marking when a pixel is queued, not when it is removed, keeps it from being queued
        // twice.
        visited_[size_t(i)] = 1;
        parent_[size_t(i)] = parent;
        queue.push({px, py, std::abs(int64_t(py) - (height_ - 1)), order_++});
    };
    take(x, y, -1);
    const int dx[4] = {0, -1, 1, 0}, dy[4] = {-1, 0, 0, 1};
    while (!queue.empty()) {
        const QueuedPixel p = queue.top();
        queue.pop();
        if (p.y == height_ - 1) {
            path_end_ = p.x + p.y * width_;
            return true;
        }
        for (int k = 0; k < 4; ++k) {
            const int nx = p.x + dx[k], ny = p.y + dy[k];
            if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) continue;
            if (visited_[size_t(ny) * width_ + nx] || !passable(get(nx, ny))) continue;
            take(nx, ny, p.y * width_ + p.x);
        }
    }
    return false;
}

// Repairs the accepted map in a fixed order: entry, overlay, rectangles, coffee on the path,
// remaining coffee, then colour groups. Path coffee has to be opened before the random step, which
// could otherwise turn it solid and block the way.
void WangAttempt::finish() {
    on_work_ = false;
    if (!entry_overlay_ && on_main_path()) carve_entry();
    if (entry_overlay_)
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (overlay_at(x, y) != kK) put(y * width_ + x, kWangOpen);
    if (marker_rects_)
        for (const WangRect& r : rects_)
            for (int ry = r.y0; ry <= r.y1; ++ry)
                for (int rx = r.x0; rx <= r.x1; ++rx) put(ry * width_ + rx, kWangOpen);
    const size_t pixels = size_t(width_) * height_;
    // Follows the parent links from the bottom pixel back to the start, whose parent is -1.
    for (int i = path_end_; i != -1 && i >= 0 && size_t(i) < pixels; i = parent_.empty() ? -1 : parent_[size_t(i)])
        if (rgb_at(map_, width_, i % width_, i / width_) == kWangCoffee)
            flood_fill_rgb(map_, width_, height_, i % width_, i / width_, kWangCoffee, kWangOpen);
    double st = wang_halved_seed();
    park_miller_next(st);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            if (rgb_at(map_, width_, x, y) != kWangCoffee) continue;
            // One draw decides a whole region, because the fill leaves none of its pixels coffee
            // for the rest of the scan.
            park_miller_next(st);
            const bool solid = float(st / 2147483647.0) < 0.5f;
            flood_fill_rgb(map_, width_, height_, x, y, kWangCoffee, solid ? kWangSolid : kWangOpen);
        }
    apply_colour_groups();
}

// Replaces each group's input colour, region by region, with a randomly picked output. A list {1,
// c, 2, a, b} holds one group: colour c becomes a or b. Groups run in order on the same map, so an
// output that equals a later group's input is replaced again.
void WangAttempt::apply_colour_groups() {
    if (groups_.empty() || groups_[0] <= 0) return;
    const double start = wang_rng_start(width_);
    size_t at = 1;
    for (int32_t g = 0; g < groups_[0] && at + 1 < groups_.size(); ++g) {
        const uint32_t input = uint32_t(groups_[at]) & 0xFFFFFF;
        const int32_t count = groups_[at + 1];
        // A group with no outputs, or one that runs past the end of the list, ends the whole pass.
        if (count <= 0 || at + 2 + size_t(count) > groups_.size()) return;
        const int32_t* outputs = &groups_[at + 2];
        at += 2 + size_t(count);
        // Each group restarts from the same state, so its draws do not depend on how many the
        // groups before it used.
        double st = start;
        park_miller_next(st);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                if (rgb_at(map_, width_, x, y) != input) continue;
                park_miller_next(st);
                // With three outputs, a state at half the modulus gives 1.5 and picks index 1. The
                // check below covers a ratio of exactly 1.
                int pick = int(st / 2147483647.0 * count);
                if (pick >= count) pick = count - 1;
                flood_fill_rgb(map_, width_, height_, x, y, input, uint32_t(outputs[pick]) & 0xFFFFFF);
            }
    }
}

}  // namespace kr

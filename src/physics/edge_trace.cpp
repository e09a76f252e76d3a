/*
 * Turns a grid of solid and empty cells into the boundary lines between them. The public trace
 * functions check that the corners fit the edge keys, sample the cells into a table of corner
 * cases and hand that table to one shared tracer. The tracer lists the directed edges, finds their
 * successors through a hash map, then walks the links, taking open chains first and loops from
 * what is left. The case bits, the edge rule and the turning rule must agree, since all three rely
 * on the solid side lying to the walker's left.
 */
#include "physics/edge_trace.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "data/fnv_hash.h"

namespace kr::phys {

namespace {

constexpr int kTileSize = 64;
constexpr int64_t kKeyBias = 1000000;                         // corners must lie above -kKeyBias
constexpr int64_t kKeyLimit = (int64_t(1) << 30) - kKeyBias;  // and below this
constexpr int kDirDx[4] = {0, 0, -1, 1};
constexpr int kDirDy[4] = {-1, 1, 0, 0};

// With both coordinates in range, the biased values lie between 1 and 2^30 - 1, so 30 + 30 + 4
// bits fill the 64-bit key without overlap. Corner (0, 0) with direction 3 puts 1000000 in both
// coordinate fields and 3 in the low four bits.
uint64_t edge_key(int32_t x, int32_t y, int32_t dir) {
    const uint64_t ux = uint64_t(int64_t(x) + kKeyBias);
    const uint64_t uy = uint64_t(int64_t(y) + kKeyBias);
    return ((ux << 30) | uy) << 4 | uint64_t(dir);
}

// Open-addressing map from edge key to edge index, hashed with FNV-1a over
// the key's eight bytes.
class EdgeIndex {
public:
    explicit EdgeIndex(size_t edges) {
        // Two slots or more per edge leave at least half the table empty, so a probe always
        // reaches an empty slot and stops. The power of two lets a mask replace the modulo; nine
        // edges give 32 slots.
        size_t cap = 16;
        while (cap < 2 * edges) cap <<= 1;
        slots_.assign(cap, Slot{0, -1});
        mask_ = cap - 1;
    }
    void insert(uint64_t key, int32_t index) {
        size_t i = hash(key) & mask_;
        while (slots_[i].index >= 0) {
            if (slots_[i].key == key) return;  // first edge of a key wins
            i = (i + 1) & mask_;
        }
        slots_[i] = {key, index};
    }
    int32_t find(uint64_t key) const {
        for (size_t i = hash(key) & mask_; slots_[i].index >= 0; i = (i + 1) & mask_)
            if (slots_[i].key == key) return slots_[i].index;
        return -1;
    }

private:
    struct Slot {
        uint64_t key;
        int32_t index;  // -1 = empty
    };
    static size_t hash(uint64_t key) {
        unsigned char bytes[sizeof key];
        std::memcpy(bytes, &key, sizeof key);
        return size_t(fnv1a64(bytes, sizeof bytes));
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

// Edge keys pack the corner into 30 bits per axis.
void check_corner_range(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (std::min(x0, y0) <= -kKeyBias || std::max(x1, y1) >= kKeyLimit)
        throw std::out_of_range("corner outside the tracing range");
}

// Corner cases of a cw x ch corner area at (x0, y0), computed from one solid
// test per cell of the area grown by one cell on every side.
class CornerCases {
public:
    template <class Solid>
    CornerCases(const Solid& solid, int x0, int y0, int cw, int ch)
        : x0_(x0), y0_(y0), cw_(cw), ch_(ch), cells_w_(cw + 1), cases_(size_t(cw + 1) * size_t(ch + 1)) {
        // corner (x, y) reads cells x-1 .. x and y-1 .. y
        const int gw = cw + 2, gh = ch + 2;
        // Neighbouring corners share cells, so sampling into this grid first costs (cw + 2) * (ch
        // + 2) solid tests instead of four per corner.
        std::vector<uint8_t> cells(size_t(gw) * size_t(gh));
        for (int j = 0; j < gh; ++j)
            for (int i = 0; i < gw; ++i) cells[size_t(j) * gw + i] = solid(x0 - 1 + i, y0 - 1 + j) ? 1 : 0;
        for (int j = 0; j <= ch; ++j) {
            const uint8_t* up = cells.data() + size_t(j) * gw;
            const uint8_t* down = up + gw;
            for (int i = 0; i <= cw; ++i)
                cases_[size_t(j) * cells_w_ + i] = uint8_t(corner_case_bits(up[i], up[i + 1], down[i], down[i + 1]));
        }
    }
    int at(int x, int y) const {
        const int i = x - x0_, j = y - y0_;
        // A corner outside the area reads as case 0, which has no outgoing edge, so a chain that
        // leaves the area ends there.
        if (i < 0 || j < 0 || i > cw_ || j > ch_) return 0;
        return cases_[size_t(j) * cells_w_ + i];
    }
    int x0() const { return x0_; }
    int y0() const { return y0_; }
    int cw() const { return cw_; }
    int ch() const { return ch_; }

private:
    int x0_, y0_, cw_, ch_;
    size_t cells_w_;
    std::vector<uint8_t> cases_;
};

// Edges are found corner by corner (rows outer), linked through a map keyed
// by (corner, dir), then walked into chains and loops.
EdgeChains trace_lattice(const CornerCases& cases, bool tile_rule) {
    std::vector<EdgeRecord> edges;
    const int x0 = cases.x0(), y0 = cases.y0();
    for (int y = y0; y <= y0 + cases.ch(); ++y) {
        for (int x = x0; x <= x0 + cases.cw(); ++x) {
            const int c = cases.at(x, y);
            if (c == 0 || c == 15) continue;
            for (int dir = 0; dir < 4; ++dir) {
                if (!edge_exists(c, dir)) continue;
                if (tile_rule) {
                    // midpoint (x + dx/2, y + dy/2) inside [x0, x0+64) x [y0, y0+64), in half units
                    const int mx = 2 * (x - x0) + kDirDx[dir], my = 2 * (y - y0) + kDirDy[dir];
                    // A vertical edge at x0 + 64 has mx = 128 and is dropped here; the tile
                    // starting at x0 + 64 sees it with mx = 0 and keeps it.
                    if (mx < 0 || my < 0 || mx >= 2 * kTileSize || my >= 2 * kTileSize) continue;
                }
                edges.push_back({x, y, dir, -1, 0, 0});
            }
        }
    }

    EdgeIndex index(edges.size());
    for (size_t i = 0; i < edges.size(); ++i) index.insert(edge_key(edges[i].x, edges[i].y, edges[i].dir), int32_t(i));

    for (EdgeRecord& e : edges) {
        const int ex = e.x + kDirDx[e.dir], ey = e.y + kDirDy[e.dir];
        const int nd = next_edge_dir(cases.at(ex, ey), e.dir);
        if (nd < 0) continue;
        const int32_t n = index.find(edge_key(ex, ey, nd));
        // The tile rule may have dropped the successor; the edge then keeps next = -1 and becomes
        // the end of an open chain.
        if (n < 0) continue;
        e.next = n;
        edges[size_t(n)].has_predecessor = 1;
    }

    EdgeChains out;
    auto end_corner = [](const EdgeRecord& e) { return IPoint{e.x + kDirDx[e.dir], e.y + kDirDy[e.dir]}; };
    for (EdgeRecord& start : edges) {
        // Open chains must go first: once they are followed, the unvisited edges lie on closed
        // cycles, where any edge can serve as the start.
        if (start.has_predecessor || start.visited) continue;
        std::vector<IPoint> chain{IPoint{start.x, start.y}};
        for (EdgeRecord* e = &start; e != nullptr && !e->visited;) {
            e->visited = 1;
            chain.push_back(end_corner(*e));
            e = e->next < 0 ? nullptr : &edges[size_t(e->next)];
        }
        out.open_chains.push_back(std::move(chain));
    }
    for (size_t s = 0; s < edges.size(); ++s) {
        if (edges[s].visited) continue;
        std::vector<IPoint> loop{IPoint{edges[s].x, edges[s].y}};
        int32_t i = int32_t(s);
        do {
            EdgeRecord& e = edges[size_t(i)];
            e.visited = 1;
            loop.push_back(end_corner(e));
            i = e.next;
        } while (i >= 0 && i != int32_t(s) && !edges[size_t(i)].visited);
        // A lone solid pixel at (0, 0) yields (0, 0), (0, 1), (1, 1), (1, 0), and its fourth edge
        // leads back to (0, 0).
        loop.pop_back();  // the start corner again
        if (loop.size() >= 3) out.closed_loops.push_back(std::move(loop));
    }
    return out;
}

}  // namespace

int corner_case_bits(bool up_left, bool up_right, bool down_left, bool down_right) {
    return (up_left ? 1 : 0) | (up_right ? 2 : 0) | (down_left ? 4 : 0) | (down_right ? 8 : 0);
}

bool edge_exists(int c, int dir) {
    switch (dir) {
    // Each test looks at the two pixels beside the outgoing edge: the left-hand one must be solid
    // and the right-hand one empty. Going up, these are bits 1 and 2, so case 5 has an upward edge
    // and case 3 has none.
    case kDirUp: return (c & 3) == 1;
    case kDirDown: return (c & 12) == 8;
    case kDirLeft: return (c & 5) == 4;
    case kDirRight: return (c & 10) == 2;
    default: return false;
    }
}

int next_edge_dir(int c, int incoming) {
    // Saddles turn towards the solid pixel being followed, so solid regions
    // stay 4-connected.
    if (c == 6) return incoming == kDirUp ? kDirLeft : kDirRight;
    // In case 9 the up-left and down-right pixels are solid. An edge arriving rightwards has its
    // solid pixel above, at up-left, so it turns up and stays with that pixel; one arriving
    // leftwards follows down-right.
    if (c == 9) return incoming == kDirRight ? kDirUp : kDirDown;
    // Outside the two saddles a corner has at most one outgoing edge, so the order of this search
    // does not matter.
    for (int dir = 0; dir < 4; ++dir)
        if (edge_exists(c, dir)) return dir;
    return -1;
}

EdgeChains trace_edges(const SolidTest& solid, int w, int h) {
    if (w <= 0 || h <= 0) return {};
    check_corner_range(0, 0, w, h);
    return trace_lattice(CornerCases(solid, 0, 0, w, h), false);
}

EdgeChains trace_edges(const unsigned char* mask, int w, int h) {
    if (mask == nullptr || w <= 0 || h <= 0) return {};
    check_corner_range(0, 0, w, h);
    const size_t stride = size_t(w);
    auto solid = [&](int x, int y) {
        // Cells from -1 up to w and h are asked for, so the bounds must be tested before the mask
        // is read.
        return x >= 0 && y >= 0 && x < w && y < h && mask[size_t(y) * stride + size_t(x)] != 0;
    };
    return trace_lattice(CornerCases(solid, 0, 0, w, h), false);
}

EdgeChains trace_tile_edges(const SolidTest& solid, int x0, int y0) {
    // The sums are made in 64 bits so that an origin near the int limit is rejected instead of
    // overflowing.
    check_corner_range(x0, y0, int64_t(x0) + kTileSize, int64_t(y0) + kTileSize);
    return trace_lattice(CornerCases(solid, x0, y0, kTileSize, kTileSize), true);
}

}  // namespace kr::phys

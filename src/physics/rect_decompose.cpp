#include <cstddef>
#include <cstdint>

#include "physics/convex_decompose_steps.h"

namespace kr::phys {

// Covers the mask with greedy rectangles: widest run first, then as many rows
// as stay solid under it. Left and top sides move 0.3 pixel inward.
std::vector<ConvexPolygon> rect_decompose(const unsigned char* mask, int w, int h) {
    std::vector<ConvexPolygon> out;
    if (mask == nullptr || w <= 0 || h <= 0) return out;
    const size_t stride = size_t(w);
    std::vector<uint8_t> m(mask, mask + stride * size_t(h));
    auto at = [&](int x, int y) -> uint8_t& { return m[size_t(y) * stride + size_t(x)]; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!at(x, y)) continue;
            int run = 1;
            while (x + run < w && at(x + run, y)) ++run;
            int rows = 1;
            for (; y + rows < h; ++rows) {
                bool full = true;
                for (int i = 0; i < run && full; ++i) full = at(x + i, y + rows) != 0;
                if (!full) break;
            }
            for (int j = 0; j < rows; ++j)
                for (int i = 0; i < run; ++i) at(x + i, y + j) = 0;
            const double l = x + 0.3, t = y + 0.3, r = x + run, b = y + rows;
            out.push_back({{l, t}, {r, t}, {r, b}, {l, b}});
        }
    }
    return out;
}

}  // namespace kr::phys

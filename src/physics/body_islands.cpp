/*
 * Finds the islands by flood fill: a row-order scan takes the next unlabelled opaque pixel as a
 * seed, and the label array doubles as the visited mark, so a pixel joins one island at most.
 */
#include "physics/body_islands.h"

#include <cstddef>

namespace kr {

namespace {

bool opaque(uint32_t word) { return (word >> 24) >= 128; }

}  // namespace

BodyIslands find_body_islands(std::span<const uint32_t> pixels, int width, int height) {
    BodyIslands out;
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height)) return out;
    const size_t n = size_t(width) * size_t(height);
    out.label.assign(n, -1);
    for (size_t start = 0; start < n; ++start) {
        if (!opaque(pixels[start]) || out.label[start] >= 0) continue;
        const int id = int(out.islands.size());
        std::vector<int>& island = out.islands.emplace_back();
        island.push_back(int(start));
        out.label[start] = id;
        // The island's own list is the queue and grows while it is walked; the index stays valid
        // when push_back reallocates, as an iterator would not.
        for (size_t next = 0; next < island.size(); ++next) {
            const int p = island[next], col = p % width, row = p / width;
            const int beside[4][2] = {{col - 1, row}, {col, row - 1}, {col + 1, row}, {col, row + 1}};
            for (const auto& [c, r] : beside) {
                if (c < 0 || r < 0 || c >= width || r >= height) continue;
                const size_t q = size_t(r) * size_t(width) + size_t(c);
                if (!opaque(pixels[q]) || out.label[q] >= 0) continue;
                // Labelled on entry, so a pixel with two neighbours in the queue is added once.
                out.label[q] = id;
                island.push_back(int(q));
            }
        }
        if (out.largest < 0 || island.size() > out.islands[size_t(out.largest)].size()) out.largest = id;
    }
    return out;
}

}  // namespace kr

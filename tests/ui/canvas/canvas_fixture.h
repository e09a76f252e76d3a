#pragma once
// A small overlay canvas over storage of its own, cleared once.
#include <cstdint>
#include <vector>

#include "ui/overlay_canvas.h"

namespace kr {

struct CanvasFixture {
    std::vector<uint32_t> storage;
    OverlayCanvas canvas;

    CanvasFixture(int32_t w, int32_t h) : storage(kOverlayWords, 0) {
        canvas.pixels = storage.data();
        canvas.width = w;
        canvas.height = h;
        canvas.clear();
    }
    uint32_t at(int32_t x, int32_t y) const { return storage[size_t(y) * size_t(canvas.width) + size_t(x)]; }
    int flagged() const {
        int n = 0;
        for (uint8_t f : canvas.dirty) n += f;
        return n;
    }
    // The pixels that are not 0, as (x, y) pairs in row order.
    std::vector<std::pair<int32_t, int32_t>> drawn() const {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int32_t y = 0; y < canvas.height; ++y)
            for (int32_t x = 0; x < canvas.width; ++x)
                if (at(x, y)) out.push_back({x, y});
        return out;
    }
};

}  // namespace kr

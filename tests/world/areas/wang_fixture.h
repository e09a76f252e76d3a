#pragma once
// Wang templates for the tests: the library's template with painted interiors.
#include <functional>

#include "data/image.h"
#include "world/herringbone.h"

namespace kr::test {

// paint(x, y) gives 0xRRGGBB for each white interior pixel of the template.
inline Image painted_template(int side, const std::function<uint32_t(int x, int y)>& paint) {
    Image t = make_wang_template(side, 2);
    for (int y = 2; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            uint32_t& p = t.pixels[size_t(y) * t.width + x];
            if ((p & 0xffffffu) != 0xffffffu) continue;
            const uint32_t c = paint(x, y);
            p = 0xff000000u | (c & 0xff) << 16 | (c & 0xff00) | (c >> 16 & 0xff);
        }
    return t;
}

inline Image open_template() {
    return painted_template(4, [](int, int) { return 0x000000u; });
}
inline Image solid_template() {
    return painted_template(4, [](int, int) { return 0xffffffu; });
}
// Caves: open pockets in white rock.
inline Image cave_template() {
    return painted_template(6, [](int x, int y) { return (x * 7 + y * 3) % 11 < 6 ? 0x000000u : 0xffffffu; });
}

inline uint64_t image_hash(const Image& img) {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : img.pixels) h = (h ^ p) * 1099511628211ull;
    return h ^ uint64_t(img.width) << 32 ^ uint64_t(img.height);
}

}  // namespace kr::test

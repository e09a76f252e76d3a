/*
 * Crops or extends a picture by clamping each wanted coordinate to the source's last row and
 * column.
 */
#include <algorithm>

#include "data/image.h"

namespace kr {

void Image::clamped_copy(int w, int h, Image& out) const {
    Image copy;
    copy.width = std::max(w, 0);
    copy.height = std::max(h, 0);
    copy.pixels.assign(size_t(copy.width) * size_t(copy.height), 0);
    if (width > 0 && height > 0 && pixels.size() >= size_t(width) * height)
        for (int y = 0; y < copy.height; ++y)
            for (int x = 0; x < copy.width; ++x)
                copy.pixels[size_t(y) * copy.width + x] =
                    pixels[size_t(std::min(y, height - 1)) * width + std::min(x, width - 1)];
    // The result is built aside and moved in last, so out may be the source image itself.
    out = std::move(copy);
}

}  // namespace kr

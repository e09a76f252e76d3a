/*
 * Loads an archive image and moves its pixels to the caller, touching the outputs only once both
 * dimensions are positive.
 */
#include "core/image_pixels.h"

#include "data/image.h"

namespace kr {

bool read_image_pixels(const Wak& wak, std::string_view path, int& width, int& height, std::vector<uint32_t>& pixels) {
    Image img = load_image_argb(wak, path);
    if (img.width <= 0 || img.height <= 0) return false;
    width = img.width;
    height = img.height;
    pixels = std::move(img.pixels);
    return true;
}

}  // namespace kr

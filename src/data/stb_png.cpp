#include "data/stb_png.h"

#include <climits>
#include <cstring>
#include <new>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace kr {

bool stb_decode_png_rgba(const uint8_t* data, size_t size, int& width, int& height, std::vector<uint32_t>& pixels) {
    if (size > size_t(INT_MAX)) return false;
    int w = 0, h = 0, channels = 0;
    stbi_uc* rgba = stbi_load_from_memory(data, int(size), &w, &h, &channels, 4);
    if (!rgba) return false;
    bool ok = w > 0 && h > 0;
    if (ok) {
        try {
            pixels.resize(size_t(w) * size_t(h));
            std::memcpy(pixels.data(), rgba, pixels.size() * 4);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    stbi_image_free(rgba);
    if (!ok) return false;
    width = w;
    height = h;
    return true;
}

}  // namespace kr

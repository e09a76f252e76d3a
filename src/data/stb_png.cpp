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

namespace {

// Walks the chunks after the signature up to IEND: each must lie inside the
// file, counted in unsigned 64-bit arithmetic, before the decoder sizes a buffer
// from its length (it grows the compressed data by a chunk's stated length
// first); and the first IDAT must hold bytes, as the decoder copies an empty
// one into a buffer it has not made yet.
bool png_chunks_fit(const uint8_t* data, size_t size) {
    uint64_t at = 8;
    bool seen_data = false;
    while (at + 8 <= size) {
        const uint64_t length =
            uint64_t(data[at]) << 24 | uint64_t(data[at + 1]) << 16 | uint64_t(data[at + 2]) << 8 | data[at + 3];
        if (length + 12 > size - at) return false;
        const uint8_t* type = data + at + 4;
        if (std::memcmp(type, "IEND", 4) == 0) return true;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            if (!seen_data && length == 0) return false;
            seen_data = true;
        }
        at += length + 12;
    }
    return false;
}

}  // namespace

bool stb_decode_png_rgba(const uint8_t* data, size_t size, int& width, int& height, std::vector<uint32_t>& pixels) {
    if (size > size_t(INT_MAX) || size < 8 || !png_chunks_fit(data, size)) return false;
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

#include "data/image.h"

#include <cstring>

#include "data/stb_png.h"
#include "data/wak.h"

namespace kr {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

}  // namespace

bool decode_png(const uint8_t* data, size_t size, Image& out) {
    if (size < sizeof kPngSignature || std::memcmp(data, kPngSignature, sizeof kPngSignature) != 0) return false;
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    if (!stb_decode_png_rgba(data, size, w, h, pixels)) return false;
    out.width = w;
    out.height = h;
    out.pixels = std::move(pixels);
    return true;
}

Image load_image_argb(const Wak& wak, std::string_view path) {
    std::vector<uint8_t> bytes;
    Image rgba;
    if (!wak.read(path, bytes) || !decode_png(bytes.data(), bytes.size(), rgba)) return Image{};
    Image argb;
    argb.width = rgba.width;
    argb.height = rgba.height;
    argb.pixels.resize(rgba.pixels.size());
    for (size_t i = 0; i < rgba.pixels.size(); ++i) {
        uint8_t px[4];
        std::memcpy(px, &rgba.pixels[i], 4);
        argb.pixels[i] = uint32_t(px[3]) << 24 | uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
    }
    return argb;
}

bool read_png_size(const Wak& wak, std::string_view path, int& width, int& height) {
    // Signature (8 bytes), then the IHDR chunk: length, "IHDR", width, height, both big-endian.
    static constexpr uint8_t kHead[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    std::vector<uint8_t> bytes;
    if (!wak.read(path, bytes) || bytes.size() < 24 || std::memcmp(bytes.data(), kHead, sizeof kHead) != 0)
        return false;
    const auto be32 = [&bytes](size_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    const uint32_t w = be32(16), h = be32(20);
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
    width = int(w);
    height = int(h);
    return true;
}

}  // namespace kr

/*
 * Decodes scene pictures from the archive, choosing the decoder by the path's ending.
 * load_scene_image reads the file's bytes and passes them to decode_plz or decode_png. decode_plz
 * checks the header, unpacks into a scratch buffer and fills the caller's image only after every
 * check has passed.
 */
#include "world/scene_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/wak.h"
#include "world/fastlz.h"

namespace kr {

namespace {

// Built byte by byte, so neither alignment nor the host's byte order matters.
uint32_t word_at(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool decode_plz(const uint8_t* bytes, size_t length, Image& out) {
    if (length < 24) return false;
    const uint32_t format = word_at(bytes), width = word_at(bytes + 4), height = word_at(bytes + 8);
    const uint32_t bpp = word_at(bytes + 12), payload = word_at(bytes + 16), limit = word_at(bytes + 20);
    if (format != 1 || bpp != 4) return false;
    if (width == 0 || width > kPlzMaxSide || height == 0 || height > kPlzMaxSide) return false;
    // Nothing is reserved from the header's words: the output grows only with
    // what the payload really holds, and never past the largest picture.
    const size_t picture_bytes = size_t(width) * height * 4;
    const size_t cap = size_t(kPlzMaxSide) * kPlzMaxSide * 4;
    // The header may claim more payload than the file holds; only the bytes present are read.
    const size_t present = std::min<size_t>(payload, length - 24);
    std::vector<uint8_t> raw;
    if (!decompress_fastlz(bytes + 24, present, raw, std::min<size_t>(limit, cap))) return false;
    // Short output is filled up with zero bytes and longer output is cut to the picture.
    raw.resize(picture_bytes, 0);
    out.width = int(width);
    out.height = int(height);
    out.pixels.resize(size_t(width) * height);
    std::memcpy(out.pixels.data(), raw.data(), picture_bytes);
    return true;
}

bool is_plz_path(const std::string& path) { return path.size() >= 5 && path.compare(path.size() - 4, 4, ".plz") == 0; }

bool load_scene_image(const Wak& archive, const std::string& path, Image& out) {
    if (path.empty()) return false;
    std::vector<uint8_t> bytes;
    if (!archive.read(path, bytes)) return false;
    if (is_plz_path(path)) return decode_plz(bytes.data(), bytes.size(), out);
    return decode_png(bytes.data(), bytes.size(), out);
}

}  // namespace kr

// The one translation unit of the herringbone wang-tile library. Its random
// numbers come from the wang random source on the current attempt's state,
// and its map size limit is raised for maps as wide as the whole biome map
// with tiles down to four pixels.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "data/image.h"
#include "world/herringbone.h"
#include "world/wang_map.h"

namespace {
double* g_attempt_state = nullptr;
int kr_wang_rand() { return int(kr::wang_rng_next(*g_attempt_state)); }
}  // namespace

#define STB_HBWANG_RAND() kr_wang_rand()
#define STB_HBWANG_MAX_X 1024
#define STB_HBWANG_MAX_Y 1024
#define STB_HBWANG_ASSERT(x)                                                  \
    do {                                                                      \
        if (!(x)) throw std::runtime_error("stb_herringbone_wang_tile: " #x); \
    } while (0)
#define STB_HBWANG_STATIC
#define STB_HERRINGBONE_WANG_TILE_IMPLEMENTATION
#include <stb_herringbone_wang_tile.h>

namespace kr {

namespace {

std::string last_error() {
    const char* e = stbhw_get_last_error();
    return e ? e : "unknown error";
}

// The template's tile header: nine bytes at the right end of its top row.
struct TileHeader {
    bool corner = false;
    uint64_t colours[6] = {};
    uint64_t vary_x = 0, vary_y = 0, side = 0;
};

TileHeader read_tile_header(const std::vector<uint8_t>& rgb, int w) {
    unsigned char b[9];
    for (int i = 0; i < 9; ++i) b[i] = uint8_t(rgb[size_t(w) * 3 - 1 - i] ^ (i * 55));
    TileHeader t;
    t.corner = b[7] == 0xc0;
    const int counts = t.corner ? 4 : 6;
    for (int i = 0; i < counts; ++i) t.colours[i] = b[i];
    t.vary_x = b[counts];
    t.vary_y = b[counts + 1];
    t.side = b[counts + 2];
    return t;
}

// The library divides by the colour counts of the header, and sums the picture
// size the header asks for in int, which a hostile header overflows. A header
// that declares no colours, or a layout larger than the template, is refused
// before the library sees it; the size is formed here in unsigned 64-bit
// arithmetic (at most 255^4 x 64 x 513).
const char* tile_header_fault(const std::vector<uint8_t>& rgb, int w, int h) {
    if (w * 3 < 9 || h <= 0) return "template has no tile header";
    const TileHeader t = read_tile_header(rgb, w);
    const uint64_t* c = t.colours;
    for (int i = 0; i < (t.corner ? 4 : 6); ++i)
        if (c[i] == 0) return "template has no tile header";
    const uint64_t horz_w = (t.corner ? c[1] * c[2] * c[3] : c[0] * c[1] * c[2]) * t.vary_x;
    const uint64_t horz_h = (t.corner ? c[0] * c[1] * c[2] : c[3] * c[4] * c[2]) * t.vary_y;
    const uint64_t vert_w = (t.corner ? c[0] * c[3] * c[2] : c[0] * c[5] * c[1]) * t.vary_y;
    const uint64_t vert_h = (t.corner ? c[1] * c[0] * c[3] : c[3] * c[4] * c[5]) * t.vary_x;
    const uint64_t size_x = std::max(horz_w * (2 * t.side + 3), vert_w * (t.side + 3));
    const uint64_t size_y = 4 + horz_h * (t.side + 3) + vert_h * (2 * t.side + 3);
    if (size_x > uint64_t(w) || size_y > uint64_t(h)) return "image too small for configuration";
    return nullptr;
}

}  // namespace

struct HerringboneTileset {
    stbhw_tileset ts{};
};

// The library counts every tile as it parses it, so a set it refused or
// abandoned half-way frees the same way as a finished one.
void HerringboneTilesetFree::operator()(HerringboneTileset* set) const {
    stbhw_free_tileset(&set->ts);
    delete set;
}

HerringboneTilesetPtr build_herringbone_tileset(std::vector<uint8_t> rgb, int w, int h) {
    if (const char* fault = tile_header_fault(rgb, w, h))
        throw std::runtime_error(std::string("stbhw_build_tileset_from_image failed: ") + fault);
    HerringboneTilesetPtr set(new HerringboneTileset);
    if (!stbhw_build_tileset_from_image(&set->ts, rgb.data(), w * 3, w, h))
        throw std::runtime_error("stbhw_build_tileset_from_image failed: " + last_error());
    return set;
}

void layout_herringbone_map(HerringboneTileset& tiles, double& state, uint8_t* rgb, int w, int h) {
    g_attempt_state = &state;
    const int ok = stbhw_generate_image(&tiles.ts, nullptr, rgb, w * 3, w, h);
    g_attempt_state = nullptr;
    if (!ok) throw std::runtime_error("stbhw_generate_image failed: " + last_error());
}

}  // namespace kr

namespace kr {

Image make_wang_template(int short_side, int colours) {
    stbhw_config c{};
    c.is_corner = 0;
    c.short_side_len = short_side;
    for (int& n : c.num_color) n = colours;
    c.num_vary_x = 1;
    c.num_vary_y = 1;
    int w = 0, h = 0;
    stbhw_get_template_size(&c, &w, &h);
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    if (!stbhw_make_template(&c, rgb.data(), w, h, w * 3))
        throw std::runtime_error("stbhw_make_template failed: " + last_error());
    Image out;
    out.width = w;
    out.height = h;
    out.pixels.resize(size_t(w) * h);
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = 0xff000000u | uint32_t(rgb[i * 3 + 2]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3];
    return out;
}

}  // namespace kr

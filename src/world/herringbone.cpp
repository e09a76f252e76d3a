// The one translation unit of the herringbone wang-tile library. Its random
// numbers come from the wang random source on the current attempt's state,
// and its map size limit is raised for maps as wide as the whole biome map
// with tiles down to four pixels.
#include <cassert>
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

// The library divides by the colour counts of the template's header; a
// template that declares none is refused before it gets there.
bool header_has_colours(const std::vector<uint8_t>& rgb, int w) {
    if (w * 3 < 9) return false;
    unsigned char header[9];
    for (int i = 0; i < 9; ++i) header[i] = uint8_t(rgb[size_t(w) * 3 - 1 - i] ^ (i * 55));
    const int counts = header[7] == 0xc0 ? 4 : 6;
    for (int i = 0; i < counts; ++i)
        if (header[i] == 0) return false;
    return true;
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
    if (w <= 0 || h <= 0 || !header_has_colours(rgb, w))
        throw std::runtime_error("stbhw_build_tileset_from_image failed: template has no tile header");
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

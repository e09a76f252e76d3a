// Writes the demo game's material pictures: the textures, the fire and glow
// palettes (8 x 6, one row per fire colour index) and the lava palette (6 x 6).
// Usage: matgfx <output folder>   (the game's data/materials_gfx)
#include <cstdio>
#include <filesystem>
#include <vector>

#include "matgfx/bmp_encoder.h"
#include "matgfx/png_encoder.h"
#include "wakpack/wak_writer.h"

namespace {

uint32_t hash2(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

uint8_t clamp8(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

uint32_t argb(int r, int g, int b, int a = 255) {
    return uint32_t(clamp8(a)) << 24 | uint32_t(clamp8(r)) << 16 | uint32_t(clamp8(g)) << 8 | clamp8(b);
}

// A speckled texture around a base colour.
std::vector<uint32_t> speckle(uint32_t size, int r, int g, int b, int spread, uint32_t seed) {
    std::vector<uint32_t> px(size * size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            int d = int(hash2(x, y, seed) % uint32_t(2 * spread + 1)) - spread;
            px[y * size + x] = argb(r + d, g + d, b + d);
        }
    return px;
}

// Wood: horizontal grain bands.
std::vector<uint32_t> wood(uint32_t size) {
    std::vector<uint32_t> px(size * size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            int band = (y % 5 == 0) ? -28 : 0;
            int d = int(hash2(x, y, 7) % 9) - 4;
            px[y * size + x] = argb(120 + band + d, 78 + band + d, 40 + band / 2 + d);
        }
    return px;
}

// Rock as an 8-bit grey picture.
std::vector<uint8_t> rock_grey(uint32_t size) {
    std::vector<uint8_t> g(size * size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) g[y * size + x] = clamp8(92 + int(hash2(x, y, 3) % 31) - 15);
    return g;
}

// One row per fire colour index: ordinary, blue, green, purple, white, dark.
constexpr int kFireHues[6][3] = {{255, 140, 30}, {60, 120, 255},  {80, 255, 90},
                                 {200, 80, 255}, {255, 250, 235}, {150, 40, 20}};

std::vector<uint32_t> fire_palette(bool glow) {
    std::vector<uint32_t> px(8 * 6);
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 8; ++col) {
            int heat = 64 + col * 27;  // cool to hot along the row
            const int* h = kFireHues[row];
            int lift = glow ? col * 12 : 0;
            px[size_t(row * 8 + col)] =
                argb(h[0] * heat / 255 + lift, h[1] * heat / 255 + lift, h[2] * heat / 255 + lift);
        }
    return px;
}

// The glow palette as 16-bit RGB: each sample's high byte is the 8-bit colour.
std::vector<uint8_t> rgb16_of(const std::vector<uint32_t>& px) {
    std::vector<uint8_t> s;
    for (uint32_t p : px)
        for (int shift : {16, 8, 0}) {
            uint8_t v = uint8_t(p >> shift);
            s.push_back(v);
            s.push_back(uint8_t(v ^ 0x5A));  // low byte: dropped by 8-bit readers
        }
    return s;
}

std::vector<uint32_t> lava_palette() {
    std::vector<uint32_t> px(6 * 6);
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 6; ++col)
            px[size_t(row * 6 + col)] = argb(180 + col * 15, 40 + row * 20 + col * 10, 10 + row * 6);
    return px;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: matgfx <output folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        constexpr uint32_t kTex = 16;
        kr::write_bytes_file(dir / "sand.png", kr::encode_png_argb(kTex, kTex, speckle(kTex, 214, 186, 120, 14, 1)));
        kr::write_bytes_file(dir / "soil.png", kr::encode_png_argb(kTex, kTex, speckle(kTex, 110, 76, 48, 10, 2)));
        kr::write_bytes_file(dir / "wood.png", kr::encode_png_argb(kTex, kTex, wood(kTex)));
        kr::write_bytes_file(dir / "rock.png", kr::encode_png({kTex, kTex, kr::PngColor::Grey, 8}, rock_grey(kTex)));
        kr::write_bytes_file(dir / "colors_fire.png", kr::encode_png_argb(8, 6, fire_palette(false)));
        kr::write_bytes_file(dir / "colors_fire_glow.png",
                             kr::encode_png({8, 6, kr::PngColor::Rgb, 16}, rgb16_of(fire_palette(true))));
        kr::write_bytes_file(dir / "colors_lava.bmp", kr::encode_bmp24(6, 6, lava_palette()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "matgfx: %s\n", e.what());
        return 1;
    }
    return 0;
}

// Writes the demo game's wang template of the glow cave (the herringbone
// library's template with glass pockets, open halls and spawn pixels painted
// into its tiles), the cavern hall with its colour and background pictures,
// the shrine of the scene list as a .plz picture, and the castprobe start: the
// arena hall round the spawn point as a .plz picture, the ledge in it, the
// copper wire in its floor and the burrower's soil bed under it.
// Usage: wangdemo <staged game data folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "matgfx/png_encoder.h"
#include "plzwrite/fastlz_encoder.h"
#include "wakpack/wak_writer.h"
#include "world/herringbone.h"

namespace {

constexpr uint32_t kOpen = 0x000000, kRock = 0xffffff, kGlass = 0xcfe8f0, kCoffee = 0xc0ffee;
constexpr uint32_t kEnemy = 0xff0000, kItem = 0x00ff00, kSoil = 0x6e4c30;
constexpr uint32_t kRockStatic = 0x707070, kRopeMarker = 0x80c0ff, kWire = 0xb87333, kBrick = 0x8c4a3a;
constexpr uint32_t kAir = 0x0a0a0a;  // the wang colour of air in materials.xml

void write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    kr::write_bytes_file(path, bytes);
}

uint32_t hash(int x, int y) {
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    h ^= h >> 13;
    return h * 0x5bd1e995u;
}

// Tile interiors: halls where a coarse pattern is open, glass seams, coffee
// pockets left to chance, and a scattering of spawn pixels in the halls.
uint32_t glowcave_pixel(int x, int y) {
    const int cx = x / 3, cy = y / 3;
    const uint32_t h = hash(cx, cy);
    if (h % 7 < 4) {
        const uint32_t s = hash(x, y) % 97;
        return s == 0 ? kEnemy : s == 1 ? kItem : kOpen;
    }
    if (h % 7 == 4) return kGlass;
    if (h % 7 == 5) return kCoffee;
    return kRock;
}

std::vector<uint8_t> glowcave_template() {
    const kr::Image t = kr::make_wang_template(8, 2);
    std::vector<uint32_t> argb(t.pixels.size());
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            const uint32_t p = t.pixels[size_t(y) * t.width + x];
            uint32_t c = (p & 0xff) << 16 | (p & 0xff00) | (p >> 16 & 0xff);
            if (y >= 2 && c == 0xffffff) c = glowcave_pixel(x, y);
            argb[size_t(y) * t.width + x] = 0xff000000u | c;
        }
    return kr::encode_png_argb(uint32_t(t.width), uint32_t(t.height), argb);
}

// The cavern hall: a soil floor and rock walls round an empty room; white
// walls take the biome's own terrain, black pixels are left alone.
struct Hall {
    int w = 96, h = 48;
    std::vector<uint32_t> material, visual, background;
};

Hall cavern_hall() {
    Hall hall;
    for (int y = 0; y < hall.h; ++y)
        for (int x = 0; x < hall.w; ++x) {
            const bool wall = x < 4 || x >= hall.w - 4 || y < 4;
            const bool floor = y >= hall.h - 6;
            uint32_t c = floor ? 0xff000000u | kSoil : wall ? 0xffffffffu : 0x00000000u;
            if (x == hall.w / 2 && y == hall.h - 7) c = 0xff000000u | kItem;  // a flask on the floor
            hall.material.push_back(c);
            hall.visual.push_back(floor ? 0xff5a3c24u + uint32_t(hash(x, y) % 16) : 0);
            hall.background.push_back(floor || wall ? 0 : 0xff202830u + uint32_t(y % 8));
        }
    return hall;
}

// A picture of 0xAARRGGBB words as a .plz: R, G, B, A bytes, compressed.
std::vector<uint8_t> plz_picture(int w, int h, const std::vector<uint32_t>& argb) {
    std::vector<uint8_t> rgba;
    for (uint32_t c : argb) rgba.insert(rgba.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
    return kr::encode_plz(w, h, rgba);
}

// A small shrine of glass with a lamp pixel, spliced from the scene list.
std::vector<uint8_t> shrine() {
    const int w = 24, h = 16;
    std::vector<uint32_t> px(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool shell = y == 0 || y == h - 1 || x == 0 || x == w - 1;
            if (shell) px[size_t(y) * w + x] = 0xff000000u | kGlass;
        }
    px[size_t(h - 2) * w + w / 2] = 0xffffff00u;  // spawn_lamp
    return plz_picture(w, h, px);
}

// The castprobe arena round the spawn point (256, 760): air from (-104, 480)
// to (616, 780), a rock floor from y 780 down and rock walls and a ceiling
// round it, each 12 cells thick, with a rock hanger from the ceiling down to
// the ledge's beam. The picture lies at (-116, 468) in the scene list and
// replaces whatever the cavern generated there.
std::vector<uint8_t> arena_hall() {
    constexpr int wall = 12, x0 = -104 - wall, y0 = 480 - wall;
    constexpr int w = 616 + wall - x0, h = 780 + wall - y0;
    std::vector<uint32_t> px(size_t(w) * h, 0xff000000u | kRockStatic);
    for (int y = 480 - y0; y < 780 - y0; ++y)
        for (int x = -104 - x0; x < 616 - x0; ++x) {
            const bool hanger = x >= 420 - x0 && x < 424 - x0 && y < 690 - y0;
            px[size_t(y) * w + x] = 0xff000000u | (hanger ? kRockStatic : kAir);
        }
    return plz_picture(w, h, px);
}

// The ledge of the scene list under the player's start point (256, 760), a
// platform in the arena hall 16 cells above its floor: rock from x 220 to 395
// at y 764 to 771, clear of the pick-ups below its left end and the dummies
// beyond its right, with a patch of brick at x 356 to 371 that a bomb breaks
// loose, and a beam at y 690 to 695 from x 352 to 423 on the hall's
// hanger with the cavern script's rope marker under it. Black is left to the
// hall.
struct Ledge {
    int w = 248, h = 82;
    std::vector<uint32_t> material;
};

Ledge start_ledge() {
    Ledge ledge;
    ledge.material.assign(size_t(ledge.w) * ledge.h, 0);
    auto fill = [&](int x0, int y0, int x1, int y1, uint32_t c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) ledge.material[size_t(y) * ledge.w + x] = 0xff000000u | c;
    };
    fill(44, ledge.h - 8, 220, ledge.h, kRockStatic);
    fill(180, ledge.h - 8, 196, ledge.h, kBrick);
    fill(176, 0, ledge.w, 6, kRockStatic);
    fill(196, 6, 197, 7, kRopeMarker);
    return ledge;
}

// The wire of the scene list: 60 cells of kr_wire in one row, the top of the
// hall's floor at (-80, 780) left of the crate, from the spark coil at its
// left end to the lamp at its right. One row: the coil then sends one spark
// an emission, where a second row would start a second one beside it that
// runs over the first one's marks and stops both.
constexpr int kHallWireCells = 60;
std::vector<uint32_t> hall_wire() { return std::vector<uint32_t>(kHallWireCells, 0xff000000u | kWire); }

// The basin of the scene list: 12 x 9 cells of water sunk into the hall's
// floor at (138, 780), between the crate and the ledge, deep enough that its
// water covers the flame of the torch standing on its bottom.
constexpr int kBasinW = 12, kBasinH = 9;
constexpr uint32_t kWater = 0x2f5bd8;
std::vector<uint32_t> hall_basin() { return std::vector<uint32_t>(size_t(kBasinW) * kBasinH, 0xff000000u | kWater); }

// The minnows' basin of the scene list: water under the hall's floor at
// (204, 792), between the burrower's bed and the start shot's lane, 40 x 26
// cells inside a shell of static rock two cells thick, so that the ground
// round it neither drains nor fills it.
constexpr int kMinnowBasinW = 44, kMinnowBasinH = 30, kMinnowShell = 2;

std::vector<uint32_t> minnow_basin() {
    std::vector<uint32_t> cells(size_t(kMinnowBasinW) * kMinnowBasinH, 0xff000000u | kRockStatic);
    for (int y = kMinnowShell; y < kMinnowBasinH - kMinnowShell; ++y)
        for (int x = kMinnowShell; x < kMinnowBasinW - kMinnowShell; ++x)
            cells[size_t(y) * kMinnowBasinW + size_t(x)] = 0xff000000u | kWater;
    return cells;
}

// A low mound of soil on the hall floor, where the grazer feeds.
constexpr int kMoundW = 20, kMoundH = 5;

std::vector<uint32_t> soil_mound() {
    std::vector<uint32_t> cells(size_t(kMoundW) * kMoundH, 0);
    for (int x = 0; x < kMoundW; ++x) {
        const double u = (x + 0.5 - kMoundW / 2.0) / (kMoundW / 2.0);
        const int height = int(std::lround(kMoundH * std::sqrt(std::max(0.0, 1.0 - u * u))));
        for (int y = kMoundH - height; y < kMoundH; ++y) cells[size_t(y) * kMoundW + size_t(x)] = 0xff000000u | kSoil;
    }
    return cells;
}

// The burrower's bed of the scene list under the hall floor at (92, 792), left of the start shot's lane: a
// pocket in rock, a room from x 96 to 199 with air from y 794 to 829 and a bed of soil from 830 to 877 below
// it, on 14 rows of rock. A worm rising out of the soil falls back long before it reaches the roof, so the
// creatures on the hall floor stay out of its hunt.
constexpr int kBedW = 112, kBedH = 100;
constexpr int kBedWall = 4, kBedRoof = 2, kBedAir = 36, kBedSoil = 48;

std::vector<uint32_t> burrow_bed() {
    std::vector<uint32_t> cells(size_t(kBedW) * kBedH, 0xff000000u | kRockStatic);
    for (int y = kBedRoof; y < kBedRoof + kBedAir + kBedSoil; ++y)
        for (int x = kBedWall; x < kBedW - kBedWall; ++x)
            cells[size_t(y) * kBedW + size_t(x)] = 0xff000000u | (y < kBedRoof + kBedAir ? kAir : kSoil);
    return cells;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wangdemo <staged game data folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path data = argv[1];
        write(data / "wang_tiles/kr_glowcave.png", glowcave_template());
        const Hall hall = cavern_hall();
        write(data / "biome_impl/kr_cavern/hall.png", kr::encode_png_argb(hall.w, hall.h, hall.material));
        write(data / "biome_impl/kr_cavern/hall_visual.png", kr::encode_png_argb(hall.w, hall.h, hall.visual));
        write(data / "biome_impl/kr_cavern/hall_background.png", kr::encode_png_argb(hall.w, hall.h, hall.background));
        write(data / "biome_impl/scenes/kr_shrine.plz", shrine());
        write(data / "biome_impl/scenes/kr_arena_hall.plz", arena_hall());
        const Ledge ledge = start_ledge();
        write(data / "biome_impl/scenes/kr_start_ledge.png", kr::encode_png_argb(ledge.w, ledge.h, ledge.material));
        write(data / "biome_impl/scenes/kr_hall_wire.png", kr::encode_png_argb(kHallWireCells, 1, hall_wire()));
        write(data / "biome_impl/scenes/kr_hall_basin.png", kr::encode_png_argb(kBasinW, kBasinH, hall_basin()));
        write(data / "biome_impl/scenes/kr_soil_mound.png", kr::encode_png_argb(kMoundW, kMoundH, soil_mound()));
        write(data / "biome_impl/scenes/kr_burrow_bed.png", kr::encode_png_argb(kBedW, kBedH, burrow_bed()));
        write(data / "biome_impl/scenes/kr_minnow_basin.png",
              kr::encode_png_argb(kMinnowBasinW, kMinnowBasinH, minnow_basin()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wangdemo: %s\n", e.what());
        return 1;
    }
    return 0;
}

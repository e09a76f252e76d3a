// Writes the demo game's world pictures: the 70 x 48 biome map (one pixel per
// 512 x 512 biome cell; map cell (35, 14) holds world cells 0..511) and the
// grey cave structure pictures of the cavern.
// Usage: biomemap <game data folder>   (testdata/game/data)
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "matgfx/png_encoder.h"
#include "wakpack/wak_writer.h"

namespace {

// The colours of data/biome/_biomes_all.xml.
constexpr uint32_t kSky = 0x5fa8e8;
constexpr uint32_t kMeadow = 0x48a040;
constexpr uint32_t kRock = 0x807468;
constexpr uint32_t kCavern = 0xc08040;
constexpr uint32_t kGlowCave = 0x40e0d0;
constexpr uint32_t kFrozen = 0xd8f0ff;
constexpr uint32_t kDeep = 0x302028;
constexpr uint32_t kVoid = 0x000000;  // no biome: the edge of the world

uint32_t biome_at(int x, int y) {
    if (x == 0 || x == 69) return kVoid;
    if (y < 14) return kSky;
    if (y == 14) return kMeadow;
    if (y >= 15 && y <= 17 && x >= 32 && x <= 38) return kCavern;
    if (y >= 18 && y <= 19 && x >= 34 && x <= 36) return kGlowCave;
    if (y >= 15 && y <= 22 && (x < 20 || x > 52)) return kFrozen;
    if (y >= 23) return kDeep;
    return kRock;
}

void write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    kr::write_bytes_file(path, bytes);
}

// A room of carved rock: dark (carving weight 1 toward the room's strength) in
// an ellipse, fading to black at the rim.
std::vector<uint8_t> cave_room(int w, int h) {
    std::vector<uint8_t> grey(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
            const double d = dx * dx + dy * dy;
            grey[size_t(y) * w + x] = uint8_t(d >= 1.0 ? 0 : int((1.0 - d) * 255.0));
        }
    return grey;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: biomemap <game data folder>\n");
        return 2;
    }
    const std::filesystem::path data = argv[1];
    std::vector<uint32_t> map(70 * 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 70; ++x) map[size_t(y) * 70 + x] = 0xff000000u | biome_at(x, y);
    write(data / "biome_impl/biome_map.png", kr::encode_png_argb(70, 48, map));

    const int sizes[3][2] = {{12, 8}, {16, 10}, {20, 14}};
    for (int i = 0; i < 3; ++i) {
        kr::PngLayout layout{uint32_t(sizes[i][0]), uint32_t(sizes[i][1]), kr::PngColor::Grey, 8};
        write(data / ("biome_impl/kr_cavern/cave_room_" + std::to_string(i + 1) + ".png"),
              kr::encode_png(layout, cave_room(sizes[i][0], sizes[i][1])));
    }
    return 0;
}

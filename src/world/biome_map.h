#pragma once
// The biome map: one pixel per biome cell of 512 x 512 world cells, its colour
// naming the biome from data/biome/_biomes_all.xml. Map cell (35, 14) holds
// world cells x 0..511, y 0..511. Immutable after construction.
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/image.h"

namespace kr {

class Wak;

enum FogOfWarType : int32_t {
    kFogNone = 0,
    kFogHeavyClearAtPlayer = 1,
    kFogHeavyClearWithMagic = 2,
    kFogHeavyNoClear = 3,
};

struct BiomeInfo {
    uint32_t color = 0;
    std::string name;
    std::string biome_filename;
    std::string topology_type;
    std::string wang_template_file;
    bool static_tile = false;
    std::string static_tile_bg_mask;
    std::string lua_script;
    int32_t fog_of_war_type = kFogNone;
    std::string background_image;
    int32_t height_index = 0;
    bool noise_biome_edges = true;
    bool big_noise_biome_edges = true;
    bool fat_biome_edges = false;
    // Group count, then per group: input colour, output count, output colours.
    std::vector<int32_t> colour_groups;
    float mGradientStartY = 0;
    float mGradientEndY = 0;
    float mGradientLowNoise = 0;
    float mGradientHighNoise = 0;
    double mGradientSlopeStartX = 0;
    double mGradientSlopeDelta = 0;
    double mGradientNoiseScale = 0;
    int32_t mGradientAddNoise = 0;
    bool coarse_map_force_terrain = false;
    bool coarse_map_not_terrain = false;
    bool coarse_map_cell_count_always_zero = false;
    bool coarse_map_inject_light = false;
    std::string audio_music_2;
    std::string audio_music_enter;
    std::string audio_ambience;
    std::string audio_ambience_surface;
    std::string topology_name;
    float audio_music_energy_coeff = 1.0f;
    float audio_music_forced_quietness_duration_seconds = -1.0f;
    bool audio_music_no_forced_quietness = false;
    bool audio_music_trigger_without_danger = false;
};

// Inclusive corners, in biome-map cells.
struct BiomeRect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

constexpr int kBiomeCellShift = 9;
constexpr int kBiomeMapOriginX = 35;
constexpr int kBiomeMapOriginY = 14;
constexpr int kBiomeMapWorldLeft = kBiomeMapOriginX * 512;  // 17920
constexpr int kBiomeMapWorldTop = kBiomeMapOriginY * 512;   // 7168

class BiomeMap {
public:
    // Reads the biome list, the map picture (or map script) and every biome
    // file; throws on a missing file or picture.
    BiomeMap(const Wak& archive, const std::string& list_path);

    const BiomeInfo* biome_at(int cx, int cy) const;
    const BiomeRect* rect_at(int cx, int cy) const;
    const BiomeInfo* biome_at_wrapped(int cx, int cy) const;
    // The biome cell of a world cell, with the ragged borders of the edge noise.
    // The returned cx is not wrapped into the map.
    void cell_of(int x, int y, int& cx, int& cy) const;
    // 0xRRGGBB of a map pixel; the caller checks the bounds.
    uint32_t color_at(int cx, int cy) const;

    Image image;
    std::map<uint32_t, BiomeInfo> biomes;
    std::map<uint32_t, std::vector<BiomeRect>> rects;
};

// Floor division of a world coordinate into its map cell (no wrap). Far-off
// and NaN positions land far outside the map.
inline int biome_cell_of(double v, int origin) {
    double c = std::floor(v / 512.0);
    if (!(c > -1e9)) c = -1e9;
    if (c > 1e9) c = 1e9;
    return int(c) + origin;
}
inline int biome_cell_x(double x) { return biome_cell_of(x, kBiomeMapOriginX); }
inline int biome_cell_y(double y) { return biome_cell_of(y, kBiomeMapOriginY); }

std::string biome_name_from_filename(const std::string& path);
// The file's bytes as text; throws "missing in archive: <path>" when absent.
std::string read_archive_text(const Wak& archive, const std::string& path);
// The biome of a world position; null outside the map or where no biome is named.
const BiomeInfo* biome_at_position(const BiomeMap& map, double x, double y);
// The name text of a biome, "$biome_" followed by its name; empty for none.
std::string biome_name_text(const BiomeInfo* biome);
// "$biome_<name>" of the biome at a world position, "_EMPTY_" where there is none.
std::string biome_name_at(const BiomeMap& map, double x, double y);

// Process-wide settings read by every map built afterwards.
using BiomeMapImageLoader = std::function<bool(const std::string& path, Image& out)>;
std::string biome_map_file();
void set_biome_map_file(const std::string& path);
std::string pixel_scenes_list_path();
void set_pixel_scenes_list_path(const std::string& path);
BiomeMapImageLoader biome_map_image_loader();
void set_biome_map_image_loader(BiomeMapImageLoader loader);

}  // namespace kr

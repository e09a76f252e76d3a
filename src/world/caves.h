#pragma once
// Bitmap caves: a coarse float picture of a biome in which 1 is untouched
// rock, lower values are carved and higher values reinforced. Carved by a
// seeded procedure (tunnels with child tunnels, mountains, blobs, structure
// images, beginning paths and a way down), the same for the same inputs.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kr {

class Wak;

struct CaveGrid {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> values;  // row-major

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    float& at(int x, int y) { return values[size_t(y) * size_t(width) + size_t(x)]; }
    // Lowers the cells of a disc toward value (1 at the rim); with fade the
    // first 25 rows are spared progressively.
    void stamp_min(int cx, int cy, float radius, float value, bool fade);
    // Moves the cells of a disc toward value, weighted by the squared falloff.
    void stamp_blend(int cx, int cy, float radius, float value);
    // Smooth sample with wrap-around on both axes; 0 for an empty grid.
    float sample(float x, float y) const;
};

struct CaveStructure {
    std::string image_file;
    int32_t count_min = 0, count_max = 0;
    int32_t aabb_min_x = 0, aabb_max_x = 0, aabb_min_y = 0, aabb_max_y = 0;
    float strength_min = 0, strength_max = 0;
};

// The largest side of a cave grid; larger sizes are clamped with a warning line.
constexpr int32_t kCaveSideMax = 4096;

struct BitmapCavesConfig {
    std::string source;  // the biome file, named in warnings
    int32_t size_x = 512, size_y = 256;
    float spawn_percent = 0.05f;
    int32_t cave_count_min = 50, cave_count_max = 100;
    bool do_beginning_paths = false, do_beginning_down = false;
    int32_t surface_caves_count_min = 7, surface_caves_count_max = 12;
    float cave_strength_min = 0.2f, cave_strength_max = 1.0f;
    int32_t cave_childs_min = 0, cave_childs_max = 2;
    int32_t surface_cave_childs_min = 2, surface_cave_childs_max = 7;
    int32_t mountain_count_min = 0, mountain_count_max = 15;
    float mountain_size_min = 1.0f, mountain_size_max = 10.0f;
    int32_t blob_caves_count_min = 20, blob_caves_count_max = 55;
    float blob_caves_strength_min = 1.5f, blob_caves_strength_max = 3.0f;
    float blob_caves_radius_min = 1.0f, blob_caves_radius_max = 10.0f;
    std::vector<CaveStructure> structures;
};

struct CaveSeed {
    uint32_t cave_seed = 0;
    uint32_t world_seed = 0;
    bool small_enemies = false;
    bool items = false;
};

struct CaveMarker {
    int32_t x = 0, y = 0;
    bool kind = false;
};

// Loads a structure picture into one float per pixel; false when it cannot.
using CaveStructureLoader =
    std::function<bool(const std::string& path, int& width, int& height, std::vector<float>& values)>;

// False when the file cannot be read or has no Topology/BitmapCaves; XML
// errors and integers outside 32 bits throw, naming the file and attribute.
bool read_bitmap_caves(const Wak& archive, const std::string& biome_path, BitmapCavesConfig& out, bool& small_enemies,
                       bool& items);
// Whether a script (or a file it dofiles, up to three levels deep) defines a function.
bool script_defines_function(const Wak& archive, const std::string& path, const std::string& name,
                             std::set<std::string>& visited, int depth);
uint32_t cave_seed(uint32_t world_seed);
// Sides beyond kCaveSideMax and drawn counts beyond the grid's cells are clamped.
void generate_caves(CaveGrid& out, const BitmapCavesConfig& config, const CaveSeed& seed,
                    const CaveStructureLoader& loader, std::vector<CaveMarker>* markers);
// Structure pictures from the archive: the red byte of each pixel / 255.
CaveStructureLoader wak_structure_loader(const Wak& archive);

}  // namespace kr

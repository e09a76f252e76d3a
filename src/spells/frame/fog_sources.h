#pragma once
// Fog sources: where the fog-of-war kernel clears holes (entities whose sprite
// is a fog-of-war hole, with their hole images) and radii (entities with a
// FogOfWarRadiusComponent), as tables in matTables. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kr {

class EntityRuntime;
class SpriteCache;

inline constexpr size_t kFogHolesMax = 64;
inline constexpr size_t kFogRadiiMax = 16;
inline constexpr int kFogHoleImagesMax = 8;
inline constexpr int kFogHoleImageSide = 33;  // images of at most 33 x 33 pixels
inline constexpr int kFogHoleImageFrames = 3;
inline constexpr double kFogHoleRadius = 17;  // cells, times the hole's scale
inline constexpr double kFogDefaultRadius = 256;

struct FogHole {
    float x = 0, y = 0, scale = 1, alpha = 1;
    float image = -1;  // fog-hole image index, -1 for none
    float age = 0;     // frames since the entity was born
};
struct FogRadius {
    float x = 0, y = 0, radius = 0;
};

// What the fog sources keep for the run: the image index of every image name seen, -1 for a refused one.
struct FogSourceState {
    std::map<std::string, int> hole_images;
    int images_made = 0;
};

struct FogSourceWorld {
    EntityRuntime& world;
    SpriteCache* sprites = nullptr;  // null: every hole image is refused
    int frame = 0;
    int view_x = 0, view_y = 0;  // the simulated window's top-left world cell; it is 1024 x 576 cells
    // Words into matTables from a word offset, through the upload queue.
    std::function<void(size_t word, const void* bytes, uint64_t length)> write_mat_tables = {};
    size_t material_count = 0;  // the GPU material table's, which places the fog tables
};

// The hole image of a sprite file: on first use of a name an index 0..7 with its image uploaded, or -1 for a
// missing picture, one over 33 x 33 or one past the eighth; kept either way.
int fog_hole_image(FogSourceState& st, const FogSourceWorld& w, const std::string& file);

// The fog holes in view, in the order of the field index, at most 64.
std::vector<FogHole> collect_fog_holes(FogSourceState& st, const FogSourceWorld& w);
// The alive entities other than the player with an enabled FogOfWarRadiusComponent, at most 16.
std::vector<FogRadius> collect_fog_radii(const FogSourceWorld& w);

// Both tables, each its count (a float) and its records.
void write_fog_sources(FogSourceState& st, const FogSourceWorld& w);

// Under the script log: every collected script error as "frame N: script error: <first 300 characters>", then
// the collection is emptied.
void print_script_errors(EntityRuntime& world, int frame, bool log);

}  // namespace kr

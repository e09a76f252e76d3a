#pragma once
// The engine-side bodies of two scripted world effects: a vertical passage
// cut through the cells near the camera, with the static cells along its
// edges marked for the kernels and the cut recorded for them, and rain drops
// of a material along the top of the cell window.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>

#include "entities/world_cell_hooks.h"
#include "gpu/world_cuts.h"

namespace kr {

class IEntityWorld;
class MaterialTable;

struct CameraPoint {
    float x = 0, y = 0;  // world cells, the centre of the view
};

// What a cut reaches; the engine core binds each member to its live state.
struct WorldCutTarget {
    CellWriteTarget cells;  // the read-back, the GPU window and the material count
    // A cell of the stored chunks outside the window, none where the store holds none; and its write.
    std::function<std::optional<uint32_t>(int x, int y)> stored_cell = {};
    std::function<void(int x, int y, int32_t word)> store_cell = {};
    std::span<const uint32_t> material_records;  // the GPU material table, kMaterialRecordWords a material
    std::function<CameraPoint()> camera = {};
    std::function<int()> frame = {};
    std::function<size_t()> cut_count = {};                 // records already in the cut list
    std::function<void(const CutRecord&)> append_cut = {};  // into the cut list and, while it fits, the buffer
};

// The region near the camera that a cut reaches, each bound a multiple of 512 (floor division, so that a
// negative camera coordinate lands in the block below it).
struct CutRegion {
    int32_t x_low = 0, y_low = 0, x_high = 0, y_high = 0;
};
CutRegion cut_region(CameraPoint camera);

void cut_through_world_vertical(const WorldCutTarget& t, int x, int y_min, int y_max, double radius, double edge);

// One rain drop as the particle requests take it.
struct RainDrop {
    float x = 0, y = 0;
    float vx = 0, vy = 0;  // cells per frame
    float gravity = 0;     // per frame squared
    uint32_t colour = 0;   // 0xRRGGBB
    int32_t material = 0;
};

struct RainTarget {
    const MaterialTable* materials = nullptr;
    std::function<WindowOrigin()> window = {};
    std::function<int(int x, int y)> cell_material_at = {};  // -1 outside the read-back
    IEntityWorld* world = nullptr;                           // the wind of the world state; null: none
    std::mt19937* rng = nullptr;
    std::function<void(const RainDrop&)> push_drop = {};  // a particle request while the list has room
};

// The most drops one call tries: the frame's particle request list holds
// 1,024, so more could never land. A larger count prints one line.
inline constexpr int kMaxRainDropsPerCall = 1024;

void emit_rain_particles(const RainTarget& t, int count, double width, const std::string& material, double speed_min,
                         double speed_max, double gravity);

}  // namespace kr

#pragma once
// Between the pixels of rigid bodies and the cells of the world. A body that
// comes to rest and converts writes its opaque pixels, turned to its pose,
// into the empty cells under it, each with a shade matched to the pixel's
// colour, once a probe found every cell it reads loaded. The other way,
// cracks find the body pixel on a world cell among bodies whose material can
// crack, mark it cracked and lighten it.
//
// A cell word holds the material in bits 0-15 and the shade in bits 16-23; a
// cell is empty when its material is 0; -1 stands for a cell whose 64 x 64
// chunk is not stored.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <unordered_map>

#include "entities/entity_state.h"
#include "spells/particle_request.h"

namespace kr {

class GpuEntityTable;
class MaterialTable;
class RigidBodyTable;
struct BodyTables;
struct PendingPixelRemovals;

inline constexpr int32_t kAbsentCell = -1;

// A body image placed in the world: the image point (origin x, origin y) lies at (x, y), turned by the angle.
struct BodyImageCells {
    const uint32_t* pixels = nullptr;  // 0xAARRGGBB, width x height in rows
    int width = 0, height = 0;
    double origin_x = 0, origin_y = 0;
    double x = 0, y = 0, angle = 0;
    int material_a = -1;  // the body's own material; gaps are closed up to its cells and the written ones
    int material_b = 0;   // the material written
};

// Where the cells are read: the 1,024 x 576 window, and the stored chunks beyond it.
struct BodyCellProbe {
    const uint32_t* cells = nullptr;  // null: every cell lies beyond the window
    int cells_x = 0, cells_y = 0;
    std::function<int32_t(int x, int y)> stored_cell = {};  // kAbsentCell where no chunk is stored; empty: none
};

struct BodyCellProbeResult {
    bool unloaded = false;  // a cell the writing reads lies in a chunk that is not stored
    bool occupied = false;  // a pixel's own cell is taken
};

// Where a cell is written: the window on the host, the world store, the window on the device and the resident
// chunk of the far pool. An empty member is a place the engine does not keep.
struct BodyCellWriter {
    std::span<const uint32_t> material_records;  // the GPU material table, 12 words a material, the colour first
    uint32_t* cells = nullptr;                   // the host window, with its origin
    int cells_x = 0, cells_y = 0;
    std::function<void(int x, int y, int32_t word)> store_cell = {};  // into the world store
    int gpu_x = 0, gpu_y = 0;                                         // the device window's origin now
    std::function<void(uint64_t index, uint32_t word)> write_gpu_cell = {};
    const std::unordered_map<uint64_t, int>* chunk_slots = nullptr;  // chunk key -> resident pool slot
    std::function<void(uint64_t word_index, uint32_t word)> write_pool_cell = {};
    int written = 0;
};

// The shade of a cell of the material that shows the colour (0xAARRGGBB): 128 for the material's own colour,
// 0 from 9 % darker down, 255 from 9 % brighter up.
uint32_t matched_shade(std::span<const uint32_t> material_records, int material, uint32_t colour);

// The cell word of the material with the shade matched to the colour.
uint32_t cell_by_colour(std::span<const uint32_t> material_records, int material, uint32_t colour);

// Writes the word into every place of the writer that holds the cell, and counts it.
void write_world_cell(BodyCellWriter& w, int x, int y, uint32_t word);
// The cell of the material with the shade matched to the colour.
void write_cell_by_colour(BodyCellWriter& w, int x, int y, int material, uint32_t colour);

// Reads exactly the cells write_body_cells would and raises the result's flags; never lowers them.
void probe_body_cells(const BodyImageCells& image, const BodyCellProbe& probe, BodyCellProbeResult& result);
// Writes material B into the empty cells under the opaque pixels, closing the one- and two-cell gaps to the
// left that a turned image leaves.
void write_body_cells(const BodyImageCells& image, const BodyCellProbe& probe, BodyCellWriter& writer);

// The bodies whose material can crack, and the cracked pixels of each body image.
struct CrackContext {
    const RigidBodyTable* bodies = nullptr;
    std::span<const EntityState> ents = {};
    const BodyTables* body_tables = nullptr;
    const MaterialTable* materials = nullptr;
    GpuEntityTable* entity_table = nullptr;
    std::map<int, std::set<int>>* body_cracks = nullptr;  // image atlas offset -> cracked pixel indices
    std::function<void(uint64_t byte, uint32_t word)> write_atlas_word = {};  // into entTex; empty: host only
    // For the pixels that fall off: the queue they go into, the shared generator and their particles.
    PendingPixelRemovals* removals = nullptr;
    std::function<double()> random_unit = {};
    std::function<void(const ParticleRequest& request)> push_particle = {};  // empty: none
};

struct CrackablePixel {
    int record = -1;
    int pixel = -1;         // row * width + column
    int image_offset = -1;  // the image's first atlas word
    uint32_t* word = nullptr;
};

// The opaque pixel of a crackable body on the world cell (x, y); word null when there is none.
CrackablePixel find_crackable_pixel(const CrackContext& c, int x, int y);
// Marks the pixel on the cell cracked and lightens it 40 % toward white; false when there is none.
bool crack_body_pixel(const CrackContext& c, int x, int y);
// A crack ended: every cracked pixel still opaque falls off (into the removals at once, one particle each) and
// the cracks are forgotten; the number that fell.
int shed_cracked_pixels(const CrackContext& c);

}  // namespace kr

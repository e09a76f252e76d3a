#pragma once
// Loose ground: a LooseGroundComponent loosens blobs of static ground near its
// entity into their "#loose" variants and breaks chunks of ground out of the
// cell window as falling bodies, each with a picture cut from a collapse image.
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "data/image.h"
#include "data/material_gpu.h"
#include "spells/particle_request.h"

namespace kr {

class EntityRuntime;
class MaterialTable;
struct ReadBacks;

// The fields of one LooseGroundComponent as numbers, with their defaults.
struct LooseGroundFields {
    double max_durability = 2147483647;
    double max_distance = 256;
    double probability = 0;
    double max_angle = 1.57;
    double min_radius = 3;
    double max_radius = 8;
    double chunk_count = -1;
    double chunks_done = 0;  // mChunkCount
    double chunk_probability = 0;
    double chunk_max_angle = 0.7;
    std::string collapse_images;
    std::string chunk_material;
};

// The 1024 x 576 cell window with the materials that judge its cells.
struct LooseWindow {
    uint32_t* cells = nullptr;  // low 16 bits the material, bits 16-23 its shade
    int32_t x0 = 0, y0 = 0;     // world cell of word 0
    const MaterialTable* materials = nullptr;
    std::span<const uint32_t> material_records;  // word 1 of each the flag word
    const MaterialTextures* textures = nullptr;  // the texels pieces cut out take; null: the plain colours
};

// The word index of a world cell in the window, -1 outside.
int window_cell_index(const LooseWindow& w, int32_t x, int32_t y);

// A static material (not air, not a plain liquid) of at most the given durability.
bool cell_breakable(const LooseWindow& w, int material, double durability_limit);

// The sector 0 ... 31 of a direction.
int angle_sector(double dx, double dy);

// A "$[a-b]" in the text with a <= b becomes a random integer in [a, b] (a raw draw); any other text stays.
std::string expand_collapse_range(const std::string& text, std::mt19937& rng);

// A chunk cut out of the window: its picture and where it lay.
struct LooseChunk {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB
    int32_t ox = 0, oy = 0;        // world cell of the picture's top-left pixel
    int32_t hit_x = 0, hit_y = 0;
    int cells = 0;      // cells taken
    int material = -1;  // the chunk's material, -1 none
    std::string picture;
};

struct LooseGroundServices {
    // Writes the word into the window and sends it (with the zeroed companion words) to the GPU.
    std::function<void(int index, uint32_t word)> set_window_cell = {};
    std::function<void(const ParticleRequest&)> push_particle = {};  // empty: no dust
    std::function<const Image&(const std::string& path)> collapse_image = {};
    // Whether a body of this picture still fits the body table, the body pixels and the slots; empty: none.
    std::function<bool(int width, int height)> chunk_fits = {};
    // Puts the chunk into an image slot and makes its body; the slot, or -1 when none was made.
    std::function<int(const LooseChunk& chunk)> make_chunk_body = {};
    std::mt19937* rng = nullptr;
    int frame = 0;
    bool script_log = false;  // KR_SCRIPTLOG
};

// One component's work of a tick at the entity's position; the result is the component's new mChunkCount.
double run_loose_ground(const LooseWindow& w, const LooseGroundFields& fields, double x, double y, int entity,
                        const LooseGroundServices& s);

// Every live entity with a LooseGroundComponent whose position for the frame logic lies in the window: each
// of its components' work of the tick, with the component's mChunkCount written back when it changed.
void run_loose_ground_entities(EntityRuntime& world, const ReadBacks& reads, const LooseWindow& w,
                               const LooseGroundServices& s);

// The chunk picture and cut of a hit cell; the cells are taken even when the chunk stays too small for a body.
LooseChunk cut_loose_chunk(const LooseWindow& w, const Image& picture, int32_t hit_x, int32_t hit_y,
                           double durability_limit, const LooseGroundServices& s);

}  // namespace kr

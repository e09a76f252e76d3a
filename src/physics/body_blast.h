#pragma once
// What an explosion does to the pixels of rigid bodies. 360 rays from its
// centre pay for the body pixels and terrain cells they pass out of an energy
// budget and stop at materials too durable for them. The body pixels the rays
// reach are queued for removal (the burning-bodies pass cuts them out), each
// throwing one debris particle; the pixels just beyond the reach are charred
// in a ring as wide as the explosion's stain radius.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "entities/entity_state.h"
#include "spells/particle_request.h"

namespace kr {

class EntityRuntime;
class GpuEntityTable;
class MaterialTable;
class RigidBodyTable;
struct BodyTables;
struct PendingPixelRemovals;

inline constexpr int kBlastRays = 360;
inline constexpr int kBlastRaySteps = 2048;
inline constexpr double kBlastBodyReach = 24;  // bodies whose position lies this far past the radius are left
inline constexpr int kCharFloor = 19;          // charring never darkens a channel below this

// One opaque body pixel near the blast.
struct BlastPixel {
    int body = 0;   // record index
    int pixel = 0;  // row * width + column of the body's image
    float hp = 100;
    float durability = 0;
    uint32_t colour = 0;  // RGB, alpha cleared
    bool stainable = true;
};

// What a blast reads of a material, made once per material count.
struct BlastMaterial {
    float hp = 100;          // the "hp" property
    float durability = 0;    // "durability"
    bool stainable = true;   // "stainable"
};

// The per-call tables of a blast, kept to spare their allocations: the cells that hold pixels in insertion
// order, and an index over them keyed by the cell key (x in the high 32 bits, y in the low ones) under FNV-1a
// over its eight bytes, open addressed.
struct BodyBlastScratch {
    struct Cell {
        int x = 0, y = 0;
        int first = -1, last = -1;  // its pixels, chained through `next`
    };
    std::vector<int> index;   // cell + 1 by the key's hash, 0 for none; a power of two long
    std::vector<uint64_t> keys;
    std::vector<size_t> used;  // the index slots taken
    std::vector<Cell> cells;  // in insertion order
    std::vector<BlastPixel> pixels;
    std::vector<int> next;
    std::vector<int> body_offset;  // atlas offset of each collected body's image, -1 for the others
    // Per ray: the squared reach into the bodies, the part of its last pixel it paid, the squared terrain reach.
    float body_reach[kBlastRays] = {}, fraction[kBlastRays] = {}, terrain_reach[kBlastRays] = {};
};

// The references a blast works on; the engine core builds one for the run.
struct BodyBlastContext {
    std::function<double()> random_unit = {};  // the engine's shared generator
    const RigidBodyTable* bodies = nullptr;
    std::span<const EntityState> ents = {};         // host copy of the GPU entity records
    const std::vector<int>* slot_entities = nullptr;  // GPU slot -> entity id
    EntityRuntime* world = nullptr;                   // null: no item is spared
    GpuEntityTable* entity_table = nullptr;           // the atlas and the sprite instances
    const BodyTables* body_tables = nullptr;          // the bodies' materials
    const MaterialTable* materials = nullptr;
    // The 1,024 x 576 cell window and the world cell of its first word; null: the terrain stops no ray.
    const uint32_t* cells = nullptr;
    int cells_x = 0, cells_y = 0;
    std::span<const uint32_t> material_records = {};  // the GPU material table, 12 words a material
    // A charred atlas word into entTex at its byte offset. Empty: the device keeps the old colour.
    std::function<void(uint64_t byte, uint32_t word)> write_atlas_word = {};
    PendingPixelRemovals* removals = nullptr;
    // A debris particle; the list drops what passes its room. Empty: none.
    std::function<void(const ParticleRequest& request)> push_particle = {};
    bool log = false;  // KR_COLLDBG

    std::vector<float> stain_noise;  // blast_stain_noise, made at the first charring
    std::vector<BlastMaterial> blast_materials;
    BodyBlastScratch scratch;
};

// The blast at (x, y). Stain radius below 0: no charring; 0: a ring of 0.4 x radius; above 0: that ring.
void body_blast(BodyBlastContext& c, double x, double y, double radius, double max_durability, double energy,
                double stain_radius);

// Whether any LuaComponent of the entity has a script_physics_body_modified; false without a runtime.
bool has_body_modified_script(EntityRuntime* world, int entity);

}  // namespace kr

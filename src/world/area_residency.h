#pragma once
// Where the region packer asks for GPU pool places of an area's data. The
// pool residency is the implementation the engine uses; tests can stand in
// their own.
#include <cstdint>
#include <string>
#include <vector>

namespace kr {

class AreaResidency {
public:
    virtual ~AreaResidency() = default;
    // Starts a packing pass: nothing counts as used in it yet.
    virtual void begin_pass() = 0;
    // Word offsets into the pools; 0 means no data.
    virtual uint32_t acquire_field(const std::string& area_key, const std::vector<uint32_t>& data) = 0;
    virtual uint32_t acquire_material(const std::string& area_key, const std::vector<uint32_t>& data) = 0;
    virtual uint32_t acquire_background(const std::string& area_key, const std::vector<uint32_t>& data) = 0;
    virtual uint32_t acquire_cave(const std::string& biome_name, const std::vector<uint32_t>& data) = 0;
    // One 64 x 64 scene chunk, 4096 words in each layer: its slot times 4096,
    // or 0xFFFFFFFF when the chunk pool is full.
    virtual uint32_t place_scene_chunks(const std::string& area_key, int chunk_index, const uint32_t* materials,
                                        const uint32_t* colours, const uint32_t* backgrounds) = 0;
    virtual void end_pass() = 0;
    // Frees what the current pass did not use (and no GPU frame still reads).
    virtual void evict_unused() = 0;
};

}  // namespace kr

#pragma once
// The buffer table: which GpuContext member each of the 69 binding numbers
// names, the sizes that depend on other subsystems, and the descriptor sets.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "gpu/binding_table.h"
#include "gpu/gpu_buffer.h"

namespace kr {

struct GpuContext;

// Sizes that other subsystems decide. The defaults are the start-up values
// used while those subsystems are absent; each fills its own fields.
struct BufferTableSizes {
    uint64_t materials = 0;  // material count M
    uint64_t mat_texel_words = 1;
    uint64_t react_index_words = 1, react_record_words = 1;
    std::array<uint64_t, 6> area_pool_words{4, 4, 4, 4, 4, 4};  // pool k, or its start-up table
    bool residency = false;                                     // the world's area residency exists
    uint64_t tile_map_words = 0;                                // words of the start tile table
    uint64_t ent_atlas_words = 0;                               // start atlas of the GPU entity table
    uint64_t ent_instance_words = 0;                            // sprite instance words
    uint64_t ent_aux_words = 1;                                 // word table of the GPU entity table
    uint64_t sky_words = 1304;                                  // sky atlas words and the 200-word probe grid
};

inline constexpr uint64_t kCellsPerWindow = 1024 * 576;
inline constexpr uint64_t kPictureBytes = 2560ull * 1440 * 4;

struct BoundBuffer {
    std::string_view name;
    GpuBuffer GpuContext::*member;
};

// The member under each binding number.
extern const std::array<BoundBuffer, kBindingCount> kBoundBuffers;

// All 86 buffers of the table, bound ones first, in binding order.
std::vector<GpuBuffer*> table_buffers(GpuContext& g);

// The simulation table, and the render table whose binding 23 is ctrlR once
// that exists.
BindingTable simulation_bindings(GpuContext& g);
BindingTable render_bindings(GpuContext& g);

// Points every kernel's two sets at the buffer table.
void write_buffer_table_sets(GpuContext& g);

// Returns once no submitted frame (simulation or render) can still read a
// buffer or a set: before a bound buffer is rebuilt.
void wait_frames_done(GpuContext& g);

}  // namespace kr

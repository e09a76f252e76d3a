#pragma once
// The simulation command buffer of one frame: uploads, far blocks, scroll,
// edits, cell movement, entities, rigid bodies, reactions, sprites,
// projectiles and effects, and the copies the host reads one frame later.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <vulkan/vulkan.h>

#include "gpu/command_sink.h"
#include "gpu/gpu_write.h"
#include "gpu/kernel.h"
#include "gpu/push_constants.h"
#include "physics/rigid_body_record.h"

namespace kr {

struct GpuContext;
class PassRecorder;

inline constexpr uint32_t kSpeedMax = 64;

// Stored cells of one far block placed into its slot this frame.
struct FarCellsUpload {
    uint32_t slot = 0;
    std::span<const uint8_t> cells;  // kFarBlockBytes
};

// What the engine core hands the recording each frame. The rest comes from
// the frame's PC: the sprite instances (ent_count), the brush (brush_mat),
// the scroll (shift_x, shift_y) and the view origin.
struct SimulationInputs {
    bool tick_due = false;
    int32_t tick = 0;                  // ticks done before this one: the base of PC::frame
    int32_t speed = 1;                 // cell-simulation speed step, 1 to 64
    uint32_t entity_slots = 0;         // Ent records in use, at most kEntitySlots
    uint32_t rigid_count = 0;          // records of the rigid-body table
    bool gpu_rigid = false;            // KR_GPU_RIGID, read once at start-up
    bool no_displace = false;          // KR_NODISPLACE
    bool all_tiles_awake = false;      // KR_ALLTILES: the cell passes run every tile
    bool reference_movement = false;   // tests: every movement pass by intent and apply, as before column_moves
    uint32_t largest_blob_radius = 0;  // of the reaction table: wide blobs keep more tiles running
    // A test switch: when set, this pipeline runs every react phase in place
    // of the phases' own (shared_pass_pipeline of react, the landed kernel).
    const Kernel* react_reference = nullptr;
    bool part_dump = false;          // KR_PARTDUMP: the read-back carries the event records
    bool gpu_lua = false;            // the GPU-Lua pipeline is built and GPU Lua still on
    bool far_jobs = false;           // far blocks are being generated or read back
    uint32_t edit_count = 0;         // word 0 of the mapped edits buffer
    uint32_t spawn_requests = 0;     // in the tick's list of the mapped spawn requests (list tick AND 1)
    uint32_t particle_requests = 0;  // word 0 of the mapped particle requests
    // Far blocks: only while the far map exists.
    bool far_map = false;
    uint32_t far_new_blocks = 0;  // blocks new this frame (farMap word 2,820)
    bool far_resident = false;    // the far map holds resident blocks
    std::span<const FarCellsUpload> far_stored;
    std::span<const uint32_t> far_readback_slots;
    // The frame's queued uploads; null when there is no upload list.
    GpuWriteContext* uploads = nullptr;
    // Called once the GPU-Lua dispatch is recorded: the host empties its
    // lists of cancelled callbacks and queued neighbour fields.
    std::function<void()> gpu_lua_sent = {};
};

// How the fx kernels after the projectile step run: each over its gate
// (gpu/fx_gates.h) unless the frame woke them all or has particle requests,
// which particle_req takes without its gate.
struct FxKernelRuns {
    bool woken = false;
    bool particle_requests = false;
};

// The fx kernels after the projectile step: fx_anims, then particle_req
// (last tick's cell claims settled, the frame's particle requests into the
// ring), then fx_particles; each with its pass stamp.
void record_fx_kernels(CommandSink& sink, PassRecorder& rec, GpuContext& g, const PC& pc, FxKernelRuns runs);

// The entities kernel over the slots in use: the move of every record, then
// in one group the attacks of the creatures the host does not steer.
void record_entity_moves(PassRecorder& rec, const PC& pc, uint32_t entity_slots);

// The leaving cells of the last scroll, stored into the world next frame.
struct StripPending {
    bool pending = false;
    int32_t view_x = 0, view_y = 0;  // the view origin before the scroll
    int32_t shift_x = 0, shift_y = 0;
};

// The recording's own state, kept by the engine core across frames.
struct SimulationFrame {
    bool regenerate = true;  // set at start-up and on a full regeneration request
    StripPending strip;
    bool cells_read = false;                    // cellsRead holds cells; never cleared again
    int32_t readback_x = 0, readback_y = 0;     // view origin of the cell read-back
    int32_t body_view_x = 0, body_view_y = 0;   // view origin of the last bodyRead copy
    std::vector<VkBufferCopy> overlay_regions;  // overlayStage -> overlay, emptied when recorded
    // The movement passes' tile activity (gpu/tile_activity.h): the frame
    // number the next tick's movement continues from, and whether work outside
    // the tracked kernels changed cells since the last movement.
    int64_t next_movement_frame = -1;
    bool wake_tiles = true;
    // Effect state written behind the kernels (uploads, tests): every effect
    // kernel runs without its gate up to the next tick.
    bool wake_fx = true;
    bool bodies_rasterised = false;  // bodyCells may hold cells: bodies rasterised, or bodyCells uploaded
    bool sprites_drawn = true;       // sprite layers 1 and 2 may hold pixels: the sprites ran since their last clear
};

// The cell-movement passes of one tick alone, as record_simulation records
// them: the speed's steps of eight passes, each over its tile list.
void record_cell_movement(CommandSink& sink, GpuContext& g, PC& pc, const SimulationInputs& in, SimulationFrame& frame);

// The react phases and burn of one tick's speed steps alone, as
// record_simulation records them.
void record_cell_reactions(CommandSink& sink, GpuContext& g, PC& pc, const SimulationInputs& in);

// The strip regions of a scroll by (shift_x, shift_y): cellsPrev -> strip.
std::vector<VkBufferCopy> strip_regions(int32_t shift_x, int32_t shift_y);

// Records the whole simulation of the frame into the sink, beginning it.
// pc holds the frame's base values; fields changed around single passes are
// restored, and shift_mode is set to its base value for the frame.
void record_simulation(CommandSink& sink, GpuContext& g, PC& pc, const SimulationInputs& in, SimulationFrame& frame);

}  // namespace kr

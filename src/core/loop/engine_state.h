#pragma once
// Every long-lived object of one run, declared in the order start-up creates
// them, so that they are destroyed in the reverse order when the run ends.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "capture/frame_profiler.h"
#include "core/camera.h"
#include "core/frame_clock.h"
#include "core/material_lookup.h"
#include "core/render_recording.h"
#include "core/run_options.h"
#include "core/run_profile.h"
#include "core/deferred_spawns.h"
#include "core/simulation_recording.h"
#include "data/material_gpu.h"
#include "data/reaction_table.h"
#include "gpu/gpu_buffers.h"
#include "gpu/gpu_context.h"
#include "gpu/push_constants.h"
#include "lua/seed_state.h"
#include "platform/window.h"
#include "world/area_generator.h"
#include "world/far_blocks.h"
#include "world/pool_residency.h"
#include "world/region_streaming.h"
#include "world/stored_cell_restore.h"
#include "world/wang_terrain.h"
#include "world/window_report.h"
#include "world/world_store.h"

namespace kr {

class Wak;
class MaterialTable;
class LuaHost;
class EntityRuntime;

inline constexpr int kGpuEntitySlots = 4096;

// Host copies of the GPU tables that start-up builds and uploads once.
struct StartTables {
    std::vector<uint32_t> cells;        // 1024 x 576 window cells
    std::vector<uint32_t> mat_records;  // material records and their tail
    ReactionTable reactions;
    std::vector<uint32_t> mat_tables;   // the effect table (matTables)
    MaterialTextures textures;
    std::vector<float> mat_wang;
    std::vector<uint32_t> mat_render;
};

struct Engine {
    RunOptions options;
    std::string wak_path;

    // Start-up objects, in creation order.
    std::unique_ptr<Wak> wak;
    std::unique_ptr<MaterialTable> materials;
    RequiredMaterials brush_palette;
    std::unique_ptr<Window> window;
    std::unique_ptr<GpuContext> g;
    StartTables tables;
    // The generated world: the start tile's area and wang terrain, the
    // generator, the residency of its pools and the region around the start.
    AreaBuild start_area;
    WangTerrain start_wang;
    std::unique_ptr<AreaGenerator> area_gen;
    std::unique_ptr<PoolResidency> residency;
    RegionStreaming streaming;
    RegionData start_region;            // its table goes into tileMap with the buffers
    DeferredSpawns spawns;
    std::vector<size_t> start_spawns;   // indices into spawns.deferred_spawns
    bool player_present = false;  // slot 0 of the GPU entity table holds the player
    uint32_t entity_slots = 0;
    int view_x = 0, view_y = 0;
    SeedState seed;
    std::unique_ptr<LuaHost> entity_lua;
    std::unique_ptr<EntityRuntime> entity_world;
    MappedBuffers mapped;
    bool buffers_made = false;
    RunProfile profile;
    std::unique_ptr<FrameProfiler> profiler;
    std::vector<int> slot_entities;  // entity id per GPU slot, 0 = none
    std::mt19937 rng_frame{99};
    WorldStore world_store;
    FarBlocks far;                            // far map and slots over the mapped farMap and farRead
    std::vector<FarCellsUpload> far_uploads;  // the far step's stored cells, for this frame's recording
    RestoreOverlay restore;                   // over the mapped ovr words
    WindowReport window_report;

    // Frame-loop state.
    FrameClock clock;
    PC pc;
    SimulationFrame sim_frame;
    RenderFrame render_frame;
    RenderSwitches render_switches;
    CameraState camera;
    CameraStep camera_move;    // this frame's view shift
    int out_w = 0, out_h = 0;  // the frame's output size (swapchain extent)
    double scale = 1, crop_x = 0, crop_y = 0;
    bool time_limit_passed = false;
    bool perf_request = false;
    std::chrono::steady_clock::time_point loop_start, last_time, title_time;

    Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();
};

}  // namespace kr

/*
 * Installs the hooks through which scripts set cells, mark points, cut the world and emit rain.
 * Cell writes go through one CellWriteTarget, which the vertical cut reuses and extends with the
 * world store, the cut list and the clock. Each target is filled completely and then copied into
 * its hook, while its closures refer to live engine state. The frame, view, world and GPU objects
 * must therefore outlive the entity runtime's hooks.
 */
#include "core/glue/world_cell_hooks.h"

#include <optional>

#include "core/loop/frame_state.h"
#include "core/loop/material_state.h"
#include "core/loop/view_state.h"
#include "core/loop/world_state.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/world_cut_hooks.h"
#include "gpu/gpu_buffers.h"
#include "gpu/gpu_context.h"
#include "spells/particle_request.h"
#include "spells/particle_requests.h"

namespace kr {

namespace {

constexpr float kRainLifetime = 900;  // ticks

// The returned writer keeps references to the upload context and the buffer, so both must outlive
// it.
GpuBytesWriter writer_into(GpuWriteContext& upload, GpuBuffer& buffer) {
    return [&upload, &buffer](uint64_t offset, const void* bytes, uint64_t size) {
        gpu_write(upload, buffer, offset, bytes, size);
    };
}

// A drop appended to the frame's particle requests while they have room.
void push_rain_request(const MappedBuffers& mapped, const RainDrop& d) {
    // The values are positional and must keep the order of the particle record. The emitted bit is
    // ORed into the colour word, leaving its other bits alone.
    append_particle_request(static_cast<ParticleRequests*>(mapped.partReqPtr),
                            {d.x, d.y, d.vx, d.vy, kRainLifetime, d.gravity, 0, 0, d.colour | kParticleEmittedBit,
                             particle_kind::emitted, d.material, 0});
}

}  // namespace

void attach_world_cell_hooks(const WorldCellSources& s, EntityRuntime& world) {
    EntityHostHooks& hooks = world.hooks;
    const ViewState& view = s.view;
    const MaterialTable* materials = s.materials.table.get();
    GpuWriteContext& upload = s.frame.uploads.context;
    // Reads the view origin when called, so a hook kept across frames follows the window as it
    // moves.
    auto window = [&view] { return WindowOrigin{view.view_x, view.view_y}; };

    // The material count is taken once, here, and is 0 without a table.
    const CellWriteTarget cells{hooks.cell_readback,
                                window,
                                materials ? materials->size() : 0,
                                &s.rng,
                                writer_into(upload, s.g.cells),
                                writer_into(upload, s.g.cellsExt)};
    hooks.set_cell = [cells](int x, int y, int material) { set_cell(cells, x, y, material); };
    hooks.debug_mark = [&marks = s.frame.debug_marks](double x, double y, const std::string& text, double r, double g,
                                                      double b) { debug_mark(marks, x, y, text, r, g, b); };

    WorldStore& store = s.world.store;
    WorldCuts& cuts = s.world.cuts;
    GpuContext& g = s.g;
    const FrameClock& clock = s.frame.clock;
    WorldCutTarget cut;
    cut.cells = cells;
    cut.stored_cell = [&store](int x, int y) -> std::optional<uint32_t> {
        const int32_t word = chunk_cell_at(store.chunks, x, y);
        // An empty optional tells the cut that nothing is stored there, which a plain word could
        // not set apart from a real cell.
        if (word == kNoStoredCell) return std::nullopt;
        return uint32_t(word);
    };
    cut.store_cell = [&store](int x, int y, int32_t word) {
        // Uses find, not operator[], so a write outside the stored chunks is dropped and doesn't
        // create an empty chunk. The chunk is found from the cell's chunk coordinates, then the
        // cell by its index inside it.
        const auto chunk = store.chunks.find(chunk_key(chunk_index(x), chunk_index(y)));
        if (chunk != store.chunks.end()) chunk->second[size_t(chunk_cell_index(x, y))] = word;
    };
    cut.material_records = s.materials.gpu_records;
    // Camera, tick and cut count are closures because they change between cuts; values copied here
    // would go stale.
    cut.camera = [&view] { return CameraPoint{view.camera.cam_x, view.camera.cam_y}; };
    cut.frame = [&clock] { return clock.tick; };
    cut.cut_count = [&cuts] { return cuts.records().size(); };
    cut.append_cut = [&cuts, &upload, &g](const CutRecord& r) { cuts.append(upload, g.worldCuts, r); };
    // Captured by value, so the fields of cut must all be set before this line.
    hooks.cut_through_world_vertical = [cut](int x, int y_min, int y_max, double radius, double edge) {
        cut_through_world_vertical(cut, x, y_min, y_max, radius, edge);
    };

    const MappedBuffers& mapped = s.mapped;
    // Shares the window lookup and the random generator with the cell writes above.
    const RainTarget rain{materials, window, hooks.cell_material_at,
                          &world,    &s.rng, [&mapped](const RainDrop& d) { push_rain_request(mapped, d); }};
    hooks.emit_rain_particles = [rain](int count, double width, const std::string& material, double speed_min,
                                       double speed_max, double gravity, bool, bool) {
        emit_rain_particles(rain, count, width, material, speed_min, speed_max, gravity);
    };
}

}  // namespace kr

// Loose ground: every live entity in the cell window with a LooseGroundComponent
// loosens ground near it and breaks chunks out as falling bodies. Changed cells
// go into the read-back window and, with their zeroed companion words, to the GPU.
#include "behaviours/loose_ground.h"

#include <optional>
#include <string>

#include "bodies/chunk_body.h"
#include "bodies/host_physics_switches.h"
#include "bodies/physics_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_switches.h"
#include "gpu/gpu_context.h"
#include "spells/frame/projectile_state.h"
#include "spells/particle_requests.h"

namespace kr {

namespace {

constexpr uint64_t kCellExtBytes = 8;  // the two companion words of a cell in cellsExt

// A collapse image by archive path, read on first use and kept for the run.
const Image& collapse_image(PhysicsState& p, const Wak* wak, const std::string& path) {
    auto it = p.collapse_images.find(path);
    if (it == p.collapse_images.end())
        it = p.collapse_images.emplace(path, wak ? load_image_argb(*wak, path) : Image{}).first;
    return it->second;
}

}  // namespace

void loose_ground_pass(TickContext& tick) {
    EntityRuntime* world = tick.entities.world.get();
    PhysicsState* physics = tick.physics;
    if (!world || !physics || !tick.window_cells || !tick.reads.cells_read || !tick.materials ||
        !tick.material_records || !tick.frame.uploads.context.g)
        return;
    const LooseWindow window{tick.window_cells, tick.reads.cells_x, tick.reads.cells_y, tick.materials,
                             *tick.material_records};
    GpuWriteContext& upload = tick.frame.uploads.context;
    LooseGroundServices s;
    s.set_window_cell = [&window, &upload](int i, uint32_t word) {
        window.cells[i] = word;
        const uint8_t zeros[kCellExtBytes] = {};
        gpu_write(upload, upload.g->cells, uint64_t(i) * 4, &word, 4);
        gpu_write(upload, upload.g->cellsExt, uint64_t(i) * kCellExtBytes, zeros, kCellExtBytes);
    };
    const Wak* wak = tick.wak;
    s.collapse_image = [physics, wak](const std::string& path) -> const Image& {
        return collapse_image(*physics, wak, path);
    };
    std::optional<ChunkBodyPlace> place;
    if (physics->table && tick.entities.gpu_slots)
        place.emplace(ChunkBodyPlace{*tick.entities.gpu_slots, tick.entities.uploads, *physics, tick.materials,
                                     host_physics_switches().discrete_debris});
    if (place) {
        s.chunk_fits = [&place](int w, int h) { return chunk_body_fits(*place, w, h); };
        s.make_chunk_body = [&place](const LooseChunk& chunk) { return make_chunk_body(*place, chunk); };
    }
    if (tick.projectiles && tick.projectiles->fx.requests)
        s.push_particle = [list = tick.projectiles->fx.requests](const ParticleRequest& r) {
            append_particle_request(list, r);
        };
    s.rng = &tick.entities.rng;
    s.frame = tick.frame.clock.tick;
    s.script_log = entity_switches().script_log;

    run_loose_ground_entities(*world, tick.reads, window, s);
}

}  // namespace kr

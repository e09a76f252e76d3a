/*
 * Connects the loose ground work to the window, the GPU, the archive, the body table and the
 * particle list by filling a LooseGroundServices with callbacks. Some callbacks refer to locals of
 * run_loose_ground_tick, so they must not be kept beyond that call.
 */
#include "bodies/loose_ground_bodies.h"

#include <optional>
#include <string>

#include "bodies/chunk_body.h"
#include "bodies/host_physics_switches.h"
#include "bodies/physics_state.h"
#include "entities/entity_switches.h"
#include "gpu/gpu_write.h"
#include "spells/particle_requests.h"

namespace kr {

namespace {

// A collapse image by archive path, read on first use and kept for the run.
const Image& collapse_image(PhysicsState& p, const Wak* wak, const std::string& path) {
    auto it = p.collapse_images.find(path);
    // Without an archive an empty image is stored, and the path is not read again later.
    if (it == p.collapse_images.end())
        it = p.collapse_images.emplace(path, wak ? load_image_argb(*wak, path) : Image{}).first;
    return it->second;
}

}  // namespace

void run_loose_ground_tick(EntityRuntime& world, const ReadBacks& reads, const LooseGroundTick& t) {
    const LooseWindow& window = t.window;
    GpuWriteContext& upload = t.upload;
    LooseGroundServices s;
    s.set_window_cell = [&window, &upload](int i, uint32_t word) {
        // The host window and the GPU get the same word at the same index, so later reads of the
        // window in this tick see the change.
        window.cells[i] = word;
        gpu_write_window_cell(upload, uint64_t(i), word);
    };
    PhysicsState* physics = &t.physics;
    const Wak* wak = t.wak;
    s.collapse_image = [physics, wak](const std::string& path) -> const Image& {
        return collapse_image(*physics, wak, path);
    };
    // Declared outside the branch because the chunk callbacks hold it by reference until the run
    // ends.
    std::optional<ChunkBodyPlace> place;
    if (physics->table && t.slots && t.entity_uploads)
        place.emplace(ChunkBodyPlace{*t.slots, *t.entity_uploads, *physics, window.materials,
                                     host_physics_switches().discrete_debris});
    // Without a place both chunk callbacks stay empty.
    if (place) {
        s.chunk_fits = [&place](int w, int h) { return chunk_body_fits(*place, w, h); };
        s.make_chunk_body = [&place](const LooseChunk& chunk) { return make_chunk_body(*place, chunk); };
    }
    if (t.particles)
        s.push_particle = [list = t.particles](const ParticleRequest& r) { append_particle_request(list, r); };
    s.rng = t.rng;
    s.frame = t.frame;
    s.script_log = entity_switches().script_log;

    run_loose_ground_entities(world, reads, window, s);
}

}  // namespace kr

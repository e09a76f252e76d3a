// Loose ground: every live entity in the cell window with a LooseGroundComponent
// loosens ground near it and breaks chunks out as falling bodies. Changed cells
// go into the read-back window and, with their zeroed companion words, to the GPU.
#include "core/stages/loose_ground.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/physics_state.h"
#include "core/loop/projectile_state.h"
#include "core/stages/chunk_body.h"
#include "core/stages/entity_position.h"
#include "core/startup/core_switches.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "gpu/gpu_context.h"
#include "lua/lval.h"
#include "spells/particle_requests.h"

namespace kr {

namespace {

constexpr uint64_t kCellExtBytes = 8;  // the two companion words of a cell in cellsExt

LooseGroundFields loose_ground_fields(EntityRuntime& world, int c) {
    LooseGroundFields f;
    f.max_durability = world.component_number_or(c, "max_durability", f.max_durability);
    f.max_distance = world.component_number_or(c, "max_distance", f.max_distance);
    f.probability = world.component_number_or(c, "probability", f.probability);
    f.max_angle = world.component_number_or(c, "max_angle", f.max_angle);
    f.min_radius = world.component_number_or(c, "min_radius", f.min_radius);
    f.max_radius = world.component_number_or(c, "max_radius", f.max_radius);
    f.chunk_count = world.component_number_or(c, "chunk_count", f.chunk_count);
    f.chunks_done = world.component_number_or(c, "mChunkCount", f.chunks_done);
    f.chunk_probability = world.component_number_or(c, "chunk_probability", f.chunk_probability);
    f.chunk_max_angle = world.component_number_or(c, "chunk_max_angle", f.chunk_max_angle);
    f.collapse_images = world.component_text_or(c, "collapse_images", "");
    f.chunk_material = world.component_text_or(c, "chunk_material", "");
    return f;
}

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
    static const std::string kType = "LooseGroundComponent";
    const std::vector<int> owners = world->entities_with_component(kType);
    if (owners.empty()) return;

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
                                     core_switches().host_physics.discrete_debris});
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

    for (const int entity : owners) {
        const EntityRecord* record = world->find_entity(entity);
        if (!record || !record->alive) continue;
        const WorldPoint at = entity_world_position(*world, tick.reads, entity);
        if (window_cell_index(window, int32_t(std::floor(at.x)), int32_t(std::floor(at.y))) < 0) continue;
        for (const int c : world->get_components(entity, kType, "", false)) {
            const LooseGroundFields fields = loose_ground_fields(*world, c);
            const double done = run_loose_ground(window, fields, at.x, at.y, entity, s);
            if (done != fields.chunks_done) world->set_component_value(c, "mChunkCount", LVal::number(done));
        }
    }
}

}  // namespace kr

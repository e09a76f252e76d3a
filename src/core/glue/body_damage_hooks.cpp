/*
 * Fills the physics state with the services that change bodies pixel by pixel: blasts, cracks and
 * the turning of sleeping bodies into cells. Blasts and cracks each get a context on the heap,
 * shared by the callbacks that use it, and both feed the same removal list, random generator and
 * particle requests. The contexts hold plain pointers to the body table, the entity table and the
 * slots' entities, so these must exist before attachment and stay in place afterwards.
 */
#include "core/glue/body_damage_hooks.h"

#include <memory>

#include "bodies/physics_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/world_state.h"
#include "core/startup/core_switches.h"
#include "data/material_table.h"
#include "entities/gpu_slots.h"
#include "gpu/gpu_buffers.h"
#include "gpu/gpu_context.h"
#include "gpu/gpu_write.h"
#include "lua/random_unit.h"
#include "physics/body_blast.h"
#include "physics/body_cells.h"
#include "spells/fx_host_state.h"
#include "spells/particle_requests.h"
#include "world/world_store.h"

namespace kr {

namespace {

std::function<void(uint64_t, uint32_t)> atlas_writer(const BodyDamageTargets& t) {
    // The captures bind to the upload context and the GPU context themselves and not to t, so the
    // writer may outlive the struct of targets.
    return [&upload = t.frame.uploads.context, &g = t.g](uint64_t byte, uint32_t word) {
        gpu_write(upload, g.entTex, byte, &word, 4);
    };
}

// The cracks over the crackable bodies, their cracked pixels and the pixels that fall off.
void attach_crack_services(const BodyDamageTargets& t) {
    PhysicsState& p = t.physics;
    EntityWorldState& ent = t.entities;
    // Both crack callbacks hold this context, which lives until the last of them is dropped.
    auto ctx = std::make_shared<CrackContext>();
    ctx->bodies = p.table.get();
    ctx->ents = ent.gpu_slots->ents;
    ctx->body_tables = &p.body_tables;
    ctx->materials = &t.materials;
    ctx->entity_table = ent.table.get();
    ctx->body_cracks = &p.body_cracks;
    ctx->write_atlas_word = atlas_writer(t);
    ctx->removals = &p.pixel_removals;
    ctx->random_unit = [&rng = ent.rng] { return random_unit(rng); };
    ctx->push_particle = [&fx = t.fx](const ParticleRequest& r) { append_particle_request(fx.requests, r); };
    p.crack_services.crack_body_pixel = [ctx](int x, int y) { return crack_body_pixel(*ctx, x, y); };
    p.crack_services.shed_cracked_pixels = [ctx] { return shed_cracked_pixels(*ctx); };
}

// The sleep conversion: cells read from last frame's window and the store, written into the window on both
// sides, the store and the resident far chunks.
void attach_conversion_services(const BodyDamageTargets& t) {
    PhysicsState& p = t.physics;
    // The window view is copied because t may be gone when a service runs; now() then gives the
    // state at the time of the call.
    const WindowView window = t.window;
    WorldState* world = &t.world;
    const auto probe = [window, world] {
        const CellTestView v = window.now();
        BodyCellProbe probe{v.cells, v.cells_x, v.cells_y};
        probe.stored_cell = [world](int x, int y) { return chunk_cell_at(world->store.chunks, x, y); };
        return probe;
    };
    const size_t materials = t.materials.size();
    p.conversion_services.probe_body_cells = [probe, materials](const BodyImageCells& body) {
        // Only a material index inside the table can become cells: with 400 materials, 1 to 399
        // pass. The count is taken at attachment, so the table must be filled by then.
        if (body.material_b <= 0 || size_t(body.material_b) >= materials) return false;
        BodyCellProbeResult r;
        probe_body_cells(body, probe(), r);
        // A single unloaded or occupied cell is enough to keep the body a body.
        return !r.unloaded && !r.occupied;
    };
    p.conversion_services.write_body_cells = [probe, window, world, &upload = t.frame.uploads.context,
                                              &g = t.g](const BodyImageCells& body) {
        const CellTestView v = window.now();
        BodyCellWriter w;
        w.material_records = v.material_records;
        w.cells = static_cast<uint32_t*>(window.mapped.cellsReadPtr);
        w.cells_x = v.cells_x;
        w.cells_y = v.cells_y;
        w.store_cell = [world](int x, int y, int32_t word) { store_world_cell(world->store, x, y, word); };
        // The device's window has an origin of its own beside that of the read-back cells, as the
        // window may have moved since the read-back. Mixing the two would put the cells in the
        // wrong place on one side.
        w.gpu_x = v.view_x;
        w.gpu_y = v.view_y;
        w.write_gpu_cell = [&upload](uint64_t index, uint32_t word) { gpu_write_window_cell(upload, index, word); };
        w.chunk_slots = &world->far.slot_of_key;
        w.write_pool_cell = [&upload, &g](uint64_t word_index, uint32_t word) {
            // Pool cells are addressed by word while the write takes a byte offset: word 10 goes
            // to byte 40.
            gpu_write(upload, g.farCells, word_index * 4, &word, 4);
        };
        write_body_cells(body, probe(), w);
        return w.written;
    };
    p.conversion_services.free_owner_slot = [&slots = *t.entities.gpu_slots, &free = p.corpses.free_part_slots](
                                                int owner) { free_owner_slot(slots, free, owner); };
}

}  // namespace

void attach_body_damage_hooks(const BodyDamageTargets& t) {
    PhysicsState& p = t.physics;
    EntityWorldState& ent = t.entities;
    // This test has to come first, as the crack and conversion set-up below dereferences the GPU
    // slots without a test of its own.
    if (!p.table || !ent.table || !ent.gpu_slots) return;
    auto ctx = std::make_shared<BodyBlastContext>();
    ctx->random_unit = [&rng = ent.rng] { return random_unit(rng); };
    ctx->bodies = p.table.get();
    ctx->ents = ent.gpu_slots->ents;
    ctx->slot_entities = &ent.slot_entities;
    ctx->world = ent.world.get();
    ctx->entity_table = ent.table.get();
    ctx->body_tables = &p.body_tables;
    ctx->materials = &t.materials;
    ctx->write_atlas_word = atlas_writer(t);
    ctx->removals = &p.pixel_removals;
    ctx->push_particle = [&fx = t.fx](const ParticleRequest& r) { append_particle_request(fx.requests, r); };
    ctx->log = core_switches().collision_debug;
    p.body_blast = [ctx, window = t.window](double x, double y, double radius, double durability, double energy,
                                            double stain) {
        // The window's cells, origin and material records are renewed in the shared context before
        // each blast; the remaining fields keep what attachment gave them.
        const CellTestView v = window.now();
        ctx->cells = v.cells;
        ctx->cells_x = v.cells_x;
        ctx->cells_y = v.cells_y;
        ctx->material_records = v.material_records;
        body_blast(*ctx, x, y, radius, durability, energy, stain);
    };
    attach_crack_services(t);
    attach_conversion_services(t);
}

}  // namespace kr

/*
 * Connects the rigid-body maker to the GPU buffers, the body table and the entities' random
 * generator. The services are gathered as closures first, the context is built from them,
 * make_rigid is made from the context, and only then are the slots run through it. That order
 * matters, because each step uses the one before.
 */
#include "core/glue/rigid_body_hooks.h"

#include "entities/gpu_slots.h"
#include "core/loop/entity_world_state.h"
#include "bodies/physics_state.h"
#include "bodies/rebuild_entity_bodies.h"
#include "entities/entity_runtime.h"
#include "gpu/gpu_context.h"
#include "lua/random_unit.h"
#include "physics/body_material.h"
#include "physics/physics_switches.h"
#include "physics/rigid_body_record.h"
#include "physics/rigid_body_table.h"

namespace kr {

void attach_rigid_body_hooks(PhysicsState& physics, EntityWorldState& entities, const MaterialTable& materials,
                             GpuContext& g) {
    // With one of these absent nothing is installed and no slot is visited.
    if (!physics.table || !entities.gpu_slots || !entities.world) return;
    PhysicsState* p = &physics;
    MakeRigidServices services;
    services.upload_shapes = [&g](uint64_t offset, const void* data, uint64_t bytes) {
        g.upload(g.rigidShapesGpu, offset, data, bytes);
    };
    services.clear_body_pixels = [&g](int body) {
        // Each body owns one block, so body 3 starts at 3 * kBodyPixelBlockBytes; the cast makes
        // the product 64-bit.
        g.zero_now(g.work41, uint64_t(body) * kBodyPixelBlockBytes, kBodyPixelBlockBytes);
    };
    physics.write_body_pixel_state = [&g](uint64_t byte, uint32_t word) { g.upload(g.work41, byte, &word, 4); };
    services.forget_body = [p](int body) { p->forget_body(body); };
    services.apply_body_material = [p, &materials](int body, const MaterialDef* m, int pixels) {
        apply_body_material(p->body_tables, *p->table, materials, body, m, pixels);
    };
    // Draws advance the entities' own generator, so an extra draw here shifts the later results of
    // its other users.
    std::mt19937* rng = &entities.rng;
    services.random_unit = [rng] { return random_unit(*rng); };
    physics.make_rigid_context = std::unique_ptr<MakeRigidContext>(new MakeRigidContext{
        *entities.gpu_slots, *physics.table, materials, physics.slot_origin, physics.body_solid_pixels,
        physics.body_tables, physics.make_rigid_state, physics_switches(), services});
    physics.make_rigid = make_rigid_function(*physics.make_rigid_context);
    GpuSlots* slots = entities.gpu_slots.get();
    // The raw slots pointer is good only while entities.gpu_slots keeps this same object.
    entities.world->callbacks.rebuild_physics_bodies = [slots, p](int entity) {
        rebuild_entity_bodies(*slots, *p->table, physics_switches().body_log, entity);
    };
    for (uint32_t slot = 0; slot < entities.slots; ++slot) physics.make_rigid(int(slot));
}

}  // namespace kr

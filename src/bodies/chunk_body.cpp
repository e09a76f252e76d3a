/*
 * Turns a loose chunk of ground into a free body: its pixels go into the atlas, a slot without an
 * entity is taken or reused, and make_rigid builds the body, which is then tuned as debris.
 * chunk_body_fits is the room check to make beforehand, as make_chunk_body adds the pixels without
 * asking for space and reports failure just for the slot, with -1.
 */
#include "bodies/chunk_body.h"

#include <string>
#include <vector>

#include "behaviours/ai_readers.h"
#include "behaviours/entity_slot_uploads.h"
#include "bodies/part_slots.h"
#include "bodies/physics_state.h"
#include "data/material_table.h"
#include "entities/gpu_entity_table.h"
#include "physics/phys_system.h"
#include "physics/rigid_body_table.h"

namespace kr {

namespace {

constexpr uint8_t kOriginLooseGround = 1;

// Fast, settling debris with the chunk material's coefficients.
void make_debris(ChunkBodyPlace& place, int body, const LooseChunk& chunk) {
    PhysicsState& p = place.physics;
    RigidBodyTable& table = *p.table;
    // Bullet mode is skipped when the place asks for discrete debris.
    if (!place.discrete_debris) table.set_bullet(body, true);
    if (p.system) p.system->set_settle_static(body, true);
    table.set_chunk_flag(body, false);
    // A chunk without a valid material has its motion flags set by now and keeps the coefficients
    // make_rigid gave it.
    if (!place.materials || chunk.material < 0 || size_t(chunk.material) >= place.materials->size()) return;
    const MaterialDef& m = place.materials->materials[size_t(chunk.material)];
    table.set_friction_restitution(body, m.prop_float("solid_friction", 0.3f), m.prop_float("solid_restitution", 0.2f));
    table.set_density(body, m.prop_float("density", 1.0f));
    if (p.make_rigid_context && p.make_rigid_context->services.apply_body_material)
        p.make_rigid_context->services.apply_body_material(body, &m, chunk.cells);
}

}  // namespace

bool chunk_body_fits(const ChunkBodyPlace& place, int width, int height) {
    const RigidBodyTable* table = place.physics.table.get();
    const std::vector<int>& free = place.physics.corpses.free_part_slots;
    // Either source of a slot will do: a reusable one at the end of the free list or space for a
    // new one in the table.
    const bool slot = (!free.empty() && free.back() >= 0) || body_slot_room(place.slots.table);
    // The product is formed in size_t, so large sides don't overflow int.
    return table && table->can_add_body() && table->shape_fits(width, height) && slot &&
           place.slots.table.fits(0, 0, size_t(width) * size_t(height));
}

int make_chunk_body(ChunkBodyPlace& place, const LooseChunk& chunk) {
    PhysicsState& p = place.physics;
    GpuSlots& s = place.slots;
    GpuEntityTable& t = s.table;
    // The running number keeps the picture names distinct; burnt pieces draw from the same counter
    // under another prefix.
    const int offset = t.add_pixels("chunk#" + std::to_string(p.chunk_images++), chunk.pixels);
    int sprite = -1;
    const int reused = pop_free_part_slot(p.corpses.free_part_slots);
    // With a sprite offset of 0, 0 the picture's corner, not its middle, sits at the chunk's
    // origin.
    const int slot = t.put_entity(offset, chunk.width, chunk.height, 0, 0, chunk.ox, chunk.oy, reused, sprite);
    if (!is_ent_slot(slot)) return -1;
    // The slot may be a reused one, so an old entity or kill mark must not stick to the new body.
    s.slot_entities[size_t(slot)] = 0;
    for (std::vector<uint8_t>& marks : s.kill_marks) marks[size_t(slot)] = 0;
    p.slot_origin[size_t(slot)] = kOriginLooseGround;
    upload_new_body_slot(s, place.uploads, slot, sprite);
    if (p.make_rigid) p.make_rigid(slot);
    // Records are found by owner because make_rigid returns no index here, and the scan goes on
    // after a match so that several bodies of the slot would all be tuned.
    if (p.table)
        for (int body = 0; body < *p.table->count; ++body)
            if (!p.table->is_free(body) && p.table->record(body).owner == slot) make_debris(place, body, chunk);
    set_slot_kind_byte(p.falling_debris, slot, 1);
    return slot;
}

}  // namespace kr

#pragma once
// A chunk of ground cut loose becomes a falling body: its picture goes into the
// entity atlas and a GPU slot of its own (no entity, origin 1), makeRigid gives
// it its body, and every record of the slot turns into fast, settling debris
// with the coefficients of the chunk's material.
#include "behaviours/loose_ground.h"

namespace kr {

class MaterialTable;
struct EntityUploads;
struct GpuSlots;
struct PhysicsState;

struct ChunkBodyPlace {
    GpuSlots& slots;
    EntityUploads& uploads;  // what of the entity table the device already holds
    PhysicsState& physics;   // body table, physics system, makeRigid and the per-slot tables
    const MaterialTable* materials = nullptr;
    bool discrete_debris = false;  // KR_DISCRETE_DEBRIS: the bodies are no bullets
};

// Whether the body table, the atlas and the slots can still take a chunk of this picture.
bool chunk_body_fits(const ChunkBodyPlace& place, int width, int height);

// The chunk's slot, or -1 when the entity table refused it.
int make_chunk_body(ChunkBodyPlace& place, const LooseChunk& chunk);

}  // namespace kr

#pragma once
// What of the GPU entity table the device buffers hold, and the one upload of
// what a spawn appended: its records, its packed sprite instances and the new
// atlas pixels, with the host copy of the records brought up to date.
#include <cstddef>

#include "entities/gpu_slots.h"

namespace kr {

struct EntityUploads {
    size_t packed_instances = 0;      // sprite instances packed into entInst
    size_t copied_atlas_words = 0;    // atlas words copied into entTex
    size_t atlas_capacity_words = 0;  // the size of entTex in words
};

// Uploads the table's records from first_slot to its end and copies them into
// the host copy; the live-slot count becomes the table's record count.
void upload_new_entity_records(GpuSlots& s, int first_slot);

// Uploads the table's records from first_slot to its end, the sprite
// instances and atlas words past the counts, and copies those records into
// the host copy; the live-slot count becomes the table's record count.
void upload_new_entity_slots(GpuSlots& s, EntityUploads& u, int first_slot);

// Frees a GPU slot: both kill marks cleared, flag 8 set in the host copy and
// on the device. Slots outside 0..4095 are ignored; freed slots are never reused.
void free_entity_gpu_slot(GpuSlots& s, int slot);

}  // namespace kr

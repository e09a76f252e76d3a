#pragma once
// What of the GPU entity table the device buffers hold, and the one upload of
// what a spawn appended: its records, its packed sprite instances and the new
// atlas pixels, with the host copy of the records brought up to date; the
// upload of a new body slot and of a changed body image.
#include <cstddef>

#include "entities/gpu_slots.h"

namespace kr {

struct EntityRecord;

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

// The one upload of a new body slot (a corpse part, a burnt or broken piece, loose cells or ground): its
// record (into the host copy too), its sprite instance alone when it lies below the packed count (a slot
// taken again) or every instance from the packed count on, the new atlas words, and the counts. A slot
// past the table's records is ignored.
void upload_new_body_slot(GpuSlots& s, EntityUploads& u, int slot, int sprite_index);

// The slot's packed sprite record, and the atlas words added since the last copy, for a slot whose sprite
// instance changed. Nothing for a slot without one or while the atlas holds more words than entTex.
void upload_body_image(GpuSlots& s, EntityUploads& u, int slot);

// Frees a GPU slot: both kill marks cleared, flag 8 set in the host copy and
// on the device. Slots outside 0..4095 are ignored; freed slots are never reused.
void free_entity_gpu_slot(GpuSlots& s, int slot);

// The entity gives up its slot so that its set-up can give it a new one: a
// slot of 1..4095 is freed and cleared from the slot -> entity array (slot 0,
// the player's, is kept on the device); gpu_slot becomes -1.
void drop_entity_gpu_slot(GpuSlots& s, EntityRecord& e);

}  // namespace kr

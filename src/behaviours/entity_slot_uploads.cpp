/*
 * Copies what was added to the entity table on the host to the device buffers, and retires slots.
 * EntityUploads remembers how many sprite instances and atlas words have been sent, so each upload
 * starts where the last one ended. Records go to both the device and the host copy in s.ents,
 * which must stay equal for later partial writes.
 */
#include "behaviours/entity_slot_uploads.h"

#include <algorithm>
#include <vector>

#include "entities/entity_records.h"
#include "entities/gpu_entity_table.h"
#include "entities/sprite_frames.h"
#include "gpu/gpu_context.h"

namespace kr {

void upload_new_entity_records(GpuSlots& s, int first_slot) {
    GpuEntityTable& t = s.table;
    // Records past the slot limit are never sent. The live count is set even when first_slot lies
    // outside the range and nothing is copied.
    const size_t end = std::min<size_t>(t.ents.size(), kEntitySlots);
    if (first_slot >= 0 && size_t(first_slot) < end) {
        const size_t n = end - size_t(first_slot);
        gpu_write(s.upload, s.upload.g->ents, uint64_t(first_slot) * kEntRecordBytes, &t.ents[size_t(first_slot)],
                  n * kEntRecordBytes);
        std::copy_n(&t.ents[size_t(first_slot)], n, s.ents.begin() + first_slot);
    }
    s.live_slots = uint32_t(end);
}

namespace {

// Packs the sprite instances [first, last) into entInst.
void upload_instances(GpuSlots& s, size_t first, size_t last) {
    if (first >= last) return;
    std::vector<uint32_t> words;
    for (size_t i = first; i < last; ++i) pack_body_image(s.table.sprites[i], words);
    gpu_write(s.upload, s.upload.g->entInst, uint64_t(first) * kBodyImageWords * 4, words.data(), words.size() * 4);
}

void upload_new_instances(GpuSlots& s, EntityUploads& u) {
    upload_instances(s, u.packed_instances, s.table.sprites.size());
    // The count never shrinks, so instances already sent are not packed again.
    u.packed_instances = std::max(u.packed_instances, s.table.sprites.size());
}

void upload_new_atlas_words(GpuSlots& s, EntityUploads& u) {
    const std::vector<uint32_t>& atlas = s.table.atlas;
    // Also guards the index below, which would lie past the end with no new words.
    if (atlas.size() <= u.copied_atlas_words) return;
    gpu_write(s.upload, s.upload.g->entTex, uint64_t(u.copied_atlas_words) * 4, &atlas[u.copied_atlas_words],
              (atlas.size() - u.copied_atlas_words) * 4);
    u.copied_atlas_words = atlas.size();
}

}  // namespace

void upload_new_entity_slots(GpuSlots& s, EntityUploads& u, int first_slot) {
    upload_new_entity_records(s, first_slot);
    upload_new_instances(s, u);
    upload_new_atlas_words(s, u);
}

void upload_new_body_slot(GpuSlots& s, EntityUploads& u, int slot, int sprite_index) {
    GpuEntityTable& t = s.table;
    if (!is_ent_slot(slot) || size_t(slot) >= t.ents.size()) return;
    gpu_write(s.upload, s.upload.g->ents, uint64_t(slot) * kEntRecordBytes, &t.ents[size_t(slot)], kEntRecordBytes);
    s.ents[size_t(slot)] = t.ents[size_t(slot)];
    // Taking a low slot again must not lower the live count.
    s.live_slots = std::max(s.live_slots, uint32_t(std::min<size_t>(t.ents.size(), kEntitySlots)));
    // An instance below the count was sent before and is overwritten in place; the count alone
    // would miss it.
    if (sprite_index >= 0 && size_t(sprite_index) < u.packed_instances)
        upload_instances(s, size_t(sprite_index), size_t(sprite_index) + 1);
    else
        upload_new_instances(s, u);
    upload_new_atlas_words(s, u);
}

void upload_body_image(GpuSlots& s, EntityUploads& u, int slot) {
    const int index = s.table.sprite_index_of(slot);
    if (index < 0 || s.table.atlas.size() > u.atlas_capacity_words) return;
    upload_instances(s, size_t(index), size_t(index) + 1);
    upload_new_atlas_words(s, u);
}

void free_entity_gpu_slot(GpuSlots& s, int slot) {
    if (!is_ent_slot(slot)) return;
    // A kill mark left behind would still point at the freed slot.
    for (std::vector<uint8_t>& marks : s.kill_marks) marks[size_t(slot)] = 0;
    EntityState& rec = s.ents[size_t(slot)];
    rec.st.w |= ent_flag::freed;
    // The table's copy needs the flag too, because later record uploads read from the table and
    // would otherwise bring the slot back without it.
    if (size_t(slot) < s.table.ents.size()) s.table.ents[size_t(slot)].st.w |= ent_flag::freed;
    upload_host_ent(s, slot, ent_offset::st + ent_offset::lw, 4);
}

void drop_entity_gpu_slot(GpuSlots& s, EntityRecord& e) {
    // Slot 0 is not freed, but the entity still loses its number below.
    if (e.gpu_slot >= 1 && is_ent_slot(e.gpu_slot)) {
        free_entity_gpu_slot(s, e.gpu_slot);
        s.slot_entities[size_t(e.gpu_slot)] = 0;
    }
    e.gpu_slot = -1;
}

}  // namespace kr

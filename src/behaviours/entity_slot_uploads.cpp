#include "behaviours/entity_slot_uploads.h"

#include <algorithm>
#include <vector>

#include "entities/gpu_entity_table.h"
#include "entities/sprite_frames.h"
#include "gpu/gpu_context.h"

namespace kr {

void upload_new_entity_records(GpuSlots& s, int first_slot) {
    GpuEntityTable& t = s.table;
    const size_t end = std::min<size_t>(t.ents.size(), kEntitySlots);
    if (first_slot >= 0 && size_t(first_slot) < end) {
        const size_t n = end - size_t(first_slot);
        gpu_write(s.upload, s.upload.g->ents, uint64_t(first_slot) * kEntRecordBytes, &t.ents[size_t(first_slot)],
                  n * kEntRecordBytes);
        std::copy_n(&t.ents[size_t(first_slot)], n, s.ents.begin() + first_slot);
    }
    s.live_slots = uint32_t(end);
}

void upload_new_entity_slots(GpuSlots& s, EntityUploads& u, int first_slot) {
    GpuEntityTable& t = s.table;
    upload_new_entity_records(s, first_slot);
    if (t.sprites.size() > u.packed_instances) {
        std::vector<uint32_t> words;
        for (size_t i = u.packed_instances; i < t.sprites.size(); ++i) pack_body_image(t.sprites[i], words);
        gpu_write(s.upload, s.upload.g->entInst, uint64_t(u.packed_instances) * kBodyImageWords * 4, words.data(),
                  words.size() * 4);
        u.packed_instances = t.sprites.size();
    }
    if (t.atlas.size() > u.copied_atlas_words) {
        gpu_write(s.upload, s.upload.g->entTex, uint64_t(u.copied_atlas_words) * 4, &t.atlas[u.copied_atlas_words],
                  (t.atlas.size() - u.copied_atlas_words) * 4);
        u.copied_atlas_words = t.atlas.size();
    }
}

void free_entity_gpu_slot(GpuSlots& s, int slot) {
    if (!is_ent_slot(slot)) return;
    for (std::vector<uint8_t>& marks : s.kill_marks) marks[size_t(slot)] = 0;
    EntityState& rec = s.ents[size_t(slot)];
    rec.st.w |= ent_flag::freed;
    if (size_t(slot) < s.table.ents.size()) s.table.ents[size_t(slot)].st.w |= ent_flag::freed;
    upload_host_ent(s, slot, ent_offset::st + ent_offset::lw, 4);
}

}  // namespace kr

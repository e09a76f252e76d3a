/*
 * Reads the slot's host record as raw bytes, so that an upload can cover single fields.
 */
#include "entities/gpu_slots.h"

namespace kr {

void upload_host_ent(GpuSlots& s, int slot, size_t offset, size_t len) {
    const auto* record = reinterpret_cast<const uint8_t*>(&s.ents[size_t(slot)]);
    gpu_write_ent(s.upload, *s.upload.g, uint32_t(slot), offset, record + offset, len);
}

}  // namespace kr

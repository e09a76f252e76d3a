/*
 * Drains a list of edit records into a mapped buffer that starts with a 4-byte record count and
 * holds its records 32 bytes apart after the header.
 */
#include "core/stages/cell_edits.h"

#include <cstdio>
#include <cstring>

namespace kr {

uint32_t move_cell_edits(std::vector<EditRecord>& list, void* edits_mapped, int frame, bool log) {
    auto* bytes = static_cast<uint8_t*>(edits_mapped);
    uint32_t count = 0;
    std::memcpy(&count, bytes, 4);
    for (const EditRecord& r : list) {
        if (count > kEditsMaxRecords - 1) break;
        std::memcpy(bytes + kEditsHeaderBytes + 32 * uint64_t(count), &r, sizeof r);
        ++count;
    }
    // Records that did not fit are dropped here, not kept for the next frame.
    list.clear();
    std::memcpy(bytes, &count, 4);
    if (log)
        for (uint32_t i = 0; i < count; ++i) {
            EditRecord r;
            std::memcpy(&r, bytes + kEditsHeaderBytes + 32 * uint64_t(i), sizeof r);
            std::printf("frame %d edit %u: %.0f %.0f %.1f %.1f | %.1f %.1f %.1f %.1f\n", frame, i, r.x, r.y, r.radius,
                        r.mode_a, r.mode, r.material, r.rate, r.mode_b);
        }
    return count;
}

}  // namespace kr

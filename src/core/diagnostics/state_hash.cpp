/*
 * Condenses the last read-backs into one line of text, so that two runs can be compared by their
 * hashes.
 */
#include "core/diagnostics/state_hash.h"

#include <cstdio>

#include "data/fnv_hash.h"

namespace kr {

uint64_t state_hash(const void* bytes, size_t n) {
    return bytes ? fnv1a64(bytes, n, kStateHashBasis) : kStateHashBasis;
}

std::string format_state_hash_line(std::string_view label, const StateHashSources& s) {
    // The copy adds the terminating zero that %s needs and a string_view may lack.
    const std::string name(label);
    const uint64_t cells = state_hash(s.cells, kStateHashCellBytes);
    // Only the slots in use are hashed, and the buffer must hold at least that many records.
    const uint64_t entities = state_hash(s.entities, s.entity_slots * kEntRecordBytes);
    const uint64_t projectiles = state_hash(s.projectiles, kProjectileTableBytes);
    // The first call only measures the length. The format and arguments must stay the same in both
    // calls, or the line would be cut or padded.
    const int len =
        std::snprintf(nullptr, 0,
                      "%s: frame %d view %d %d tod %.6f cells %016llx entities %016llx projectiles %016llx%c",
                      name.c_str(), s.tick, s.view_x, s.view_y, s.time_of_day, (unsigned long long)cells,
                      (unsigned long long)entities, (unsigned long long)projectiles, '\n');
    std::string out(size_t(len), '\0');
    std::snprintf(out.data(), size_t(len) + 1,
                  "%s: frame %d view %d %d tod %.6f cells %016llx entities %016llx projectiles %016llx%c", name.c_str(),
                  s.tick, s.view_x, s.view_y, s.time_of_day, (unsigned long long)cells, (unsigned long long)entities,
                  (unsigned long long)projectiles, '\n');
    return out;
}

void state_hash_line(std::string_view label, const StateHashSources& s) {
    std::fputs(format_state_hash_line(label, s).c_str(), stdout);
}

}  // namespace kr

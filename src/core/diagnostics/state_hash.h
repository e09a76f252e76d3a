#pragma once
// The state hash line of the test hooks: the frame, the view, the time of day and
// hashes of the last read-backs of cells, entities and projectiles.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "gpu/entity_table.h"
#include "gpu/projectile_table.h"

namespace kr {

constexpr uint64_t kStateHashBasis = 0x14650fb0739d0383ull;
constexpr size_t kStateHashCellBytes = 1024 * 576 * 4;

// What the line reads; a null read-back hashes to the basis.
struct StateHashSources {
    int tick = 0;
    int view_x = 0;
    int view_y = 0;
    double time_of_day = 0.0;
    const void* cells = nullptr;     // kStateHashCellBytes
    const void* entities = nullptr;  // entity_slots records
    size_t entity_slots = 0;
    const void* projectiles = nullptr;  // kProjectileTableBytes
};

// FNV-1a 64 from the state hash basis; the basis for null.
uint64_t state_hash(const void* bytes, size_t n);

std::string format_state_hash_line(std::string_view label, const StateHashSources& s);
// Prints the line on standard output.
void state_hash_line(std::string_view label, const StateHashSources& s);

}  // namespace kr

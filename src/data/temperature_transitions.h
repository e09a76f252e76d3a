#pragma once
// Freezing and melting targets per material: word 2i cold, word 2i + 1 warm,
// each (chance << 16) | (target index + 1).
#include <cstdint>
#include <vector>

namespace kr {

class MaterialTable;

std::vector<uint32_t> build_temperature_transitions(const MaterialTable& table);

}  // namespace kr

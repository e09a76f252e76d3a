#pragma once
// Which stain a liquid leaves on a creature it is spilled on.
#include <cstdint>
#include <string>
#include <vector>

#include "entities/stain_word.h"

namespace kr {

// The stain-word bit of a material's first stain status (WET 1, OILED 2, BLOODY 4, ALCOHOLIC 8, SLIMY 16,
// RADIOACTIVE 32), from the material's stain statuses in their order; 0 without any or when the first is no stain.
inline uint32_t liquid_stain_class(const std::vector<std::string>& stain_statuses) {
    return stain_statuses.empty() ? 0 : stain_bit(stain_statuses.front());
}

}  // namespace kr

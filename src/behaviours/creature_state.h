#pragma once
// What the tick keeps of the creatures per GPU slot between ticks: the
// animation the creature AI chose for a creature standing still.
#include <string>
#include <vector>

#include "gpu/entity_table.h"

namespace kr {

struct CreatureState {
    std::vector<std::string> idle_animation = std::vector<std::string>(kEntitySlots);  // empty: none chosen
};

}  // namespace kr

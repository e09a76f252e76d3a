#pragma once
// What the client remembers of each AudioLoopComponent it has started.
#include <cstdint>
#include <map>

namespace kr {

struct AudioLoopState {
    std::int32_t instance = 0;  // the instance from AudioClient::start_event; 0: none
    std::int32_t owner = 0;     // the entity that owned the component when the instance started
    float x = 0, y = 0;         // the position last sent for the instance
    float intensity = -1;       // the last "intensity" sent; -1 before the first
    float intensity2 = -1;      // the last "intensity2" sent; -1 before the first
};

// By component id, in ascending order; an entry for every loop started and not yet stopped.
using AudioLoopTable = std::map<std::int32_t, AudioLoopState>;

}  // namespace kr

#pragma once
// The fish of one tick: creatures with an AdvancedFishAIComponent flee
// predators, pick reachable points in their body of liquid, notice when they
// are stuck and school with the fish near them. The result is the steering
// lane ex15 of their records, which the entities kernel swims them by; the
// component's fields carry each fish's state between ticks.
#include <random>

#include "behaviours/ai_probes.h"

namespace kr {

struct GpuSlots;

struct FishContext {
    GpuSlots& slots;   // the records, the slots' entities, the entity world and the upload queue
    AiProbeView view;  // last frame's cells, for the liquid tests
    std::mt19937& rng;  // the engine's shared generator
    int tick = 0;
    bool log = false;  // KR_FISHLOG: a line for each fish every 30th tick
};

// Every live fish on a slot 1..live slots - 1 whose record is not freed, in the entity world's order.
void run_fish(FishContext& c);

}  // namespace kr

#pragma once
// The ghosts of one tick: entities with a GhostComponent float through the
// terrain towards the nearest hostile bearer of their target tag or a random
// point, held within reach of their home entity, and die when the home is
// gone. Their whole state is their GhostComponent's fields; the host moves
// their records, the kernels do not.
#include <random>
#include <vector>

#include "gpu/read_backs.h"

namespace kr {

struct GpuSlots;

inline constexpr int kGhostHomelessTicks = 10;  // ticks a ghost outlives its home; it dies on the next

struct GhostContext {
    GpuSlots& slots;          // the records, the slots' entities, the entity world and the upload queue
    const ReadBacks& reads;   // last frame's entity records, where the entities' positions are read
    std::mt19937& rng;        // the engine's shared generator: two draws a wander target
    std::vector<int>& deferred_kills;  // the tick's kill step kills the homeless ghosts appended here
    int tick = 0;
};

// Every live ghost on a slot 1..4095 whose record is not freed, in the entity world's order.
void run_ghosts(GhostContext& c);

}  // namespace kr

#pragma once
// The region streaming's work on the area generator: the plan task that runs
// on a worker thread, the ring prefetches, and the synchronous plan of a
// teleport.
#include "world/region_plan.h"
#include "world/region_streaming.h"

namespace kr {

class AreaGenerator;

// The 3 x 3 region around the tile, three rings of areas prefetched, and,
// while moving, the strip of tiles four and five tiles ahead built.
RegionPlan plan_region_task(AreaGenerator& gen, int tile_x, int tile_y, int dir_x, int dir_y);

// Plans, prefetches and packs of the streaming go to this generator and
// residency, both alive for the streaming's life.
void attach_generator(RegionStreaming& s, AreaGenerator& gen, PoolResidency& residency);
// Start-up, before the GPU buffers exist: the region around the start tile
// planned and packed on the calling thread becomes the current region. The
// caller queues its spawns and uploads its table with the buffers.
RegionData start_region(RegionStreaming& s, AreaGenerator& gen, int tile_x, int tile_y);
// Start-up, once the table is in its buffer: the GPU reads that pass from
// now on; rings prefetched, every queued upload sent, nothing else kept.
void start_streaming(RegionStreaming& s);

// A teleport's plan and pack, on the calling thread.
TeleportHooks teleport_hooks(AreaGenerator& gen, PoolResidency& residency);

}  // namespace kr

#pragma once
// The generated world of the run: the area generator, the residency of its
// pools, the region streaming, the queued spawns, the cells kept on the host
// (world store, far blocks, restore overlay) and the window tile report.
#include <memory>
#include <vector>

#include "core/recording/simulation_recording.h"
#include "core/tick/world_rules.h"
#include "world/biome_tick.h"
#include "entities/material_conversion_hooks.h"
#include "gpu/world_cuts.h"
#include "spells/frame/fog_sources.h"
#include "world/area_generator.h"
#include "world/deferred_spawns.h"
#include "world/far_blocks.h"
#include "world/pool_residency.h"
#include "world/region_step.h"
#include "world/region_streaming.h"
#include "world/stored_cell_restore.h"
#include "world/window_report.h"
#include "world/world_store.h"

namespace kr {

struct WorldState {
    std::unique_ptr<AreaGenerator> area_gen;
    std::unique_ptr<PoolResidency> residency;
    RegionStreaming streaming;
    DeferredSpawns spawns;
    WorldStore store;
    FarBlocks far;                            // far map and slots over the mapped farMap and farRead
    std::vector<FarCellsUpload> far_uploads;  // the far step's stored cells, for this frame's recording
    RestoreOverlay restore;                   // over the mapped ovr words
    WindowReport window_report;
    BiomeTickState biome;             // the view's colour grading and the player's last biome
    WorldCuts cuts;                   // the scripts' vertical cuts, mirrored in the worldCuts buffer
    MaterialConversions conversions;  // whole-world material conversions, turned into cell edits
    GoldRuleWords gold_rule{};        // the everything-to-gold words last written to matTables
    FogSourceState fog;               // the fog-hole images made so far
    int portal_cooldown = 0;          // ticks until a portal takes the player again; every teleport restarts it
    RegionStepTimes region_times;     // this frame's region step, for the frame statistics; zero without a tick
};

}  // namespace kr

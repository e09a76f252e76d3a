#pragma once
// The sky-exposure grid of the render: 18 x 11 blocks of 64 x 64 cells over
// the window, each the fraction of open sky that reaches it from above,
// accumulated column by column from the world's sky value through the 8 block
// rows above the window and then the 11 rows of the window. The window's
// blocks are counted in the read-back cells; the blocks above it come from the
// sky probes of the next frame, which ask the terrain kernel 36 cells each.
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gpu/cell_probe.h"
#include "sky/sky_layout.h"
#include "world/world_probes.h"

namespace kr {

inline constexpr int kSkyBlocksAbove = 8;
inline constexpr int kSkyGridBlocks = kSkyGridColumns * kSkyGridRows;
// The sky buffer's per-frame block: the origin (bx0, by0), then the exposures.
inline constexpr int kSkyGridWords = int(kSkyBlockWords);
static_assert(kSkyGridWords == 2 + kSkyGridBlocks);
inline constexpr int kSkyProbesPerBlock = 36;
// A block whose probes were not all answered.
inline constexpr int32_t kSkyUnanswered = -2;

// Block kinds of the world's sky functions.
inline constexpr int32_t kSkyBlockNormal = 0;
inline constexpr int32_t kSkyBlockOpen = 1;    // lets the sky in again
inline constexpr int32_t kSkyBlockClosed = 2;  // never terrain: blocks nothing

// The world's three sky functions: the sky value at the top of a column (world
// x and y), the kind of a block and the solidity of a block without a probe
// answer (negative: lets the sky in again).
struct SkyFunctions {
    std::function<float(double x, int y)> sky_value = {};
    std::function<int32_t(int bx, int by)> block_kind = {};
    std::function<int32_t(int bx, int by)> default_solidity = {};
    bool installed() const { return sky_value && block_kind && default_solidity; }
};

// The world's probe callbacks as the sky functions.
SkyFunctions world_sky_functions();

// Which cell words count as solid for the sky: a material other than 0, below
// the number of materials, whose GPU flag word has the static or the sand bit.
struct SkyMaterials {
    std::span<const uint32_t> records;  // the GPU material records, 12 words each
    size_t count = 0;                   // materials in the table
    bool solid(uint32_t cell) const;
};

// min(solid x 4096 / total, 255); 0 for no cells.
int32_t sky_solidity(uint32_t solid, uint32_t total);

// Lives for the run.
struct SkyExposure {
    std::unordered_map<uint64_t, int32_t> solidity;  // block key -> 0 to 255, or kSkyUnanswered
    std::vector<std::pair<int, int>> probe_queue;    // blocks above the window waiting for probes
    std::vector<int32_t> column_cache;               // per window block, row-major; -1 for none
    int cache_bx0 = 0, cache_by0 = 0;                // the grid origin the cache belongs to
    std::array<uint32_t, kSkyGridWords> grid{};      // the words for the sky buffer
};

// What the grid of one render reads.
struct SkyGridInputs {
    const SkyFunctions* functions = nullptr;  // null or not installed: open sky everywhere
    const uint32_t* cells = nullptr;          // the read-back window, null before the first read-back
    int32_t cells_x = 0, cells_y = 0;         // its origin
    SkyMaterials materials;
    int32_t tick = 0;
    bool open = false;        // KR_SKYOPEN: open sky everywhere
    bool print = false;       // KR_SKYGRID: the grid every 60 ticks
    std::FILE* out = stdout;  // where the grid is printed
};

// Recomputes the grid of this render into e.grid and queues the blocks above
// the window that have no solidity yet.
void update_sky_grid(SkyExposure& e, const SkyGridInputs& in);

// Answers a list of probes; false when nothing was answered.
using SkyProbeAnswer = std::function<bool(std::vector<CellProbe>&)>;

// The frame's "sky probes": 36 probes per queued block, at most kProbeMax in
// all, answered in one call; each answered block's solidity goes into the map.
// The queue is emptied.
void run_sky_probes(SkyExposure& e, const SkyMaterials& materials, const SkyProbeAnswer& answer);

}  // namespace kr

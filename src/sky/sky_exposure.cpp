/*
 * Computes how much sky reaches each block of the window by carrying an exposure value down each
 * column and lowering it by the solidity of the blocks it passes. update_sky_grid counts the
 * window's own cells and queues the blocks above that have no known solidity; run_sky_probes then
 * empties that queue into the solidity map, which later updates read. All lasting state is in
 * SkyExposure.
 */
#include "sky/sky_exposure.h"

#include <algorithm>
#include <bit>

#include "data/material_gpu.h"
#include "world/world_probes.h"
#include "world/world_store.h"

namespace kr {

namespace {

// Bits of a material's flag word that block the sky: bit 0 the static kind,
// bit 3 the sand bit of the sand kinds.
constexpr uint32_t kSkyBlockingFlags = 0x09;
// Sky blocks coincide with chunks, which lets chunk_index and chunk_key address them.
constexpr int kBlock = kChunkSide;

// The origin can be negative, so its bits are stored unchanged in the unsigned words.
void write_origin(SkyExposure& e, int bx0, int by0) {
    e.grid[0] = std::bit_cast<uint32_t>(int32_t(bx0));
    e.grid[1] = std::bit_cast<uint32_t>(int32_t(by0));
}

void write_open_grid(SkyExposure& e, int bx0, int by0) {
    write_origin(e, bx0, by0);
    std::fill(e.grid.begin() + 2, e.grid.end(), std::bit_cast<uint32_t>(1.0f));
}

float reduce(float s, int32_t v) { return std::max(s - float(v) * kSkySolidityLoss, 0.0f); }

// The solidity of the block's cells inside the read-back window, and whether
// the whole block lies inside.
int32_t count_window_block(const SkyGridInputs& in, int bx, int by, bool& whole) {
    // Clips the block to the window in window coordinates. With 64-cell blocks, cells_x 100 and bx
    // 1 the block spans -36 to 28, so columns 0 to 27 are counted.
    const int x0 = std::max(bx * kBlock - in.cells_x, 0), x1 = std::min(bx * kBlock - in.cells_x + kBlock, kViewW);
    const int y0 = std::max(by * kBlock - in.cells_y, 0), y1 = std::min(by * kBlock - in.cells_y + kBlock, kViewH);
    whole = false;
    if (x0 >= x1 || y0 >= y1) return 0;
    uint32_t solid = 0;
    for (int y = y0; y < y1; ++y) {
        const uint32_t* row = in.cells + size_t(y) * kViewW;
        for (int x = x0; x < x1; ++x) solid += in.materials.solid(row[x]) ? 1 : 0;
    }
    // A clipped block is judged by its visible share, which sky_solidity scales up to a full
    // block.
    const uint32_t total = uint32_t(x1 - x0) * uint32_t(y1 - y0);
    whole = total == uint32_t(kChunkCellCount);
    return sky_solidity(solid, total);
}

// Exposure entering the window at column bx: the sky value, then the blocks above.
float exposure_above(const SkyExposure& e, const SkyFunctions& f, int bx, int by0) {
    // Samples the column's middle, at the top edge of the highest block above the window.
    float s = f.sky_value(double(bx) * kBlock + kBlock / 2, by0 * kBlock - kSkyBlocksAbove * kBlock);
    for (int j = kSkyBlocksAbove; j >= 1; --j) {
        const int by = by0 - j;
        const int32_t k = f.block_kind(bx, by);
        const auto it = e.solidity.find(chunk_key(bx, by));
        // A block not probed yet, or marked kSkyUnanswered, falls back to the world's default.
        int32_t v = it == e.solidity.end() || it->second < 0 ? f.default_solidity(bx, by) : it->second;
        // Must precede the negative test, or a negative default would reopen the sky at a closed
        // block.
        if (k == kSkyBlockClosed) v = 0;
        s = k == kSkyBlockOpen || v < 0 ? 1.0f : reduce(s, v);
    }
    return s;
}

void print_grid(const SkyExposure& e, int bx0, int by0, std::FILE* out) {
    std::fprintf(out, "sky grid at blocks (%d, %d):%c", bx0, by0, '\n');
    for (int r = 0; r < kSkyGridRows; ++r) {
        for (int c = 0; c < kSkyGridColumns; ++c)
            std::fprintf(out, " %.2f", std::bit_cast<float>(e.grid[2 + r * kSkyGridColumns + c]));
        std::fputc('\n', out);
    }
}

}  // namespace

SkyFunctions world_sky_functions() {
    const WorldCallbacks& w = world_callbacks();
    // The order must follow SkyFunctions' fields: sky value, block kind, default solidity.
    return {w.column_sky_light, w.coarse_cell_class, w.coarse_terrain};
}

bool SkyMaterials::solid(uint32_t cell) const {
    // The low 16 bits hold the material index. Its flags are the second word of its record, so
    // with 12-word records material 3 reads word 37.
    const uint32_t m = cell & 0xFFFFu;
    if (m == 0 || m >= count) return false;
    const size_t flag_word = size_t(m) * kMaterialRecordWords + 1;
    return flag_word < records.size() && (records[flag_word] & kSkyBlockingFlags) != 0;
}

int32_t sky_solidity(uint32_t solid, uint32_t total) {
    if (total == 0) return 0;
    // One solid probe of 36 gives 4096 / 36 = 113; three would give 341 and are capped at 255.
    return int32_t(std::min<uint64_t>(uint64_t(solid) * kChunkCellCount / total, 255));
}

void update_sky_grid(SkyExposure& e, const SkyGridInputs& in) {
    const int bx0 = chunk_index(in.cells_x), by0 = chunk_index(in.cells_y);
    const SkyFunctions* f = in.functions;
    if (!f || !f->installed() || in.open || !in.cells) {
        write_open_grid(e, bx0, by0);
        return;
    }

    // Rebuilt on each update, so blocks that have left the range drop out. Blocks marked
    // kSkyUnanswered are in the map and are not queued again.
    e.probe_queue.clear();
    for (int c = 0; c < kSkyGridColumns; ++c)
        for (int j = 1; j <= kSkyBlocksAbove; ++j)
            if (!e.solidity.contains(chunk_key(bx0 + c, by0 - j))) e.probe_queue.emplace_back(bx0 + c, by0 - j);

    // The cache is indexed by place in the window, so a moved origin invalidates all of it; -1
    // forces a recount.
    if (e.column_cache.size() != size_t(kSkyGridBlocks) || e.cache_bx0 != bx0 || e.cache_by0 != by0) {
        e.column_cache.assign(kSkyGridBlocks, -1);
        e.cache_bx0 = bx0;
        e.cache_by0 = by0;
    }
    // Spreads the recounts over eight ticks: phase 0 takes columns 0, 8 and 16. The second modulo
    // keeps negative ticks in range, so -3 gives 5.
    const int phase = ((in.tick % 8) + 8) % 8;

    write_origin(e, bx0, by0);
    for (int c = 0; c < kSkyGridColumns; ++c) {
        const int bx = bx0 + c;
        const bool recount = c % 8 == phase;
        float s = exposure_above(e, *f, bx, by0);
        for (int r = 0; r < kSkyGridRows; ++r) {
            const int by = by0 + r;
            const int32_t k = f->block_kind(bx, by);
            int32_t& cached = e.column_cache[size_t(r) * kSkyGridColumns + size_t(c)];
            int32_t v = 0;
            if (k != kSkyBlockClosed && (recount || cached < 0)) {
                bool whole = false;
                v = count_window_block(in, bx, by, whole);
                cached = v;
                // Only full counts are kept; once the window moves down, the block above it then
                // needs no probe.
                if (whole) e.solidity[chunk_key(bx, by)] = v;
            } else if (k != kSkyBlockClosed) {
                v = cached;
            }
            // The reset comes before the loss, so an open block's own solid cells still dim it.
            if (k == kSkyBlockOpen) s = 1.0f;
            s = reduce(s, v);
            e.grid[2 + size_t(r) * kSkyGridColumns + size_t(c)] = std::bit_cast<uint32_t>(s);
        }
    }
    // Prints at ticks 1, 61, 121 and so on.
    if (in.print && in.tick % 60 == 1) print_grid(e, bx0, by0, in.out);
}

void run_sky_probes(SkyExposure& e, const SkyMaterials& materials, const SkyProbeAnswer& answer) {
    if (e.probe_queue.empty()) return;
    std::vector<CellProbe> probes;
    std::vector<uint64_t> keys;
    for (const auto& [bx, by] : e.probe_queue) {
        // Takes whole blocks only. Those left over stay out of the map, so the next update queues
        // them again if they are still in range.
        if (probes.size() + kSkyProbesPerBlock > kProbeMax) break;
        // Six samples each way, 11 cells apart from offset 5, reach offset 60 and so stay inside
        // the 64-cell block.
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 6; ++i) probes.push_back({bx * kBlock + i * 11 + 5, by * kBlock + j * 11 + 5, 0, 0});
        keys.push_back(chunk_key(bx, by));
    }
    e.probe_queue.clear();
    // On failure the map is untouched, so these blocks can be queued again.
    if (!answer || !answer(probes) || probes.size() < keys.size() * kSkyProbesPerBlock) return;

    for (size_t b = 0; b < keys.size(); ++b) {
        // Probes were pushed block by block in the order of keys, so block b starts at b * 36.
        const std::span<const CellProbe> block(probes.data() + b * kSkyProbesPerBlock, kSkyProbesPerBlock);
        const bool all_answered =
            std::all_of(block.begin(), block.end(), [](const CellProbe& p) { return (p.flags & kProbeAnswered) != 0; });
        uint32_t solid = 0;
        for (const CellProbe& p : block) solid += materials.solid(uint32_t(p.value)) ? 1 : 0;
        // One missing answer marks the whole block, rather than storing a count that is too low.
        e.solidity[keys[b]] = all_answered ? sky_solidity(solid, kSkyProbesPerBlock) : kSkyUnanswered;
    }
}

}  // namespace kr

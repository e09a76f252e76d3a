#pragma once
// The residency of area data in the six fixed GPU pools: word ranges handed
// out first fit, kept while passes use them, freed with their neighbours
// merged, and uploads queued for the frame loop to send within its budget.
//
// The GPU reads a pool range through the region table of some pass. A range
// may only be handed out again once no table the GPU can still read points
// into it, so the engine tells the residency which pass's table is in the
// region-table buffer (show_latest_pass) and which frames are in flight
// (frame_submitted, frame_done); eviction leaves every range such a table
// uses alone.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "world/area_residency.h"

namespace kr {

inline constexpr int kPoolRows = 6;
inline constexpr uint32_t kSceneChunkWords = 4096;
inline constexpr uint32_t kNoSceneChunk = 0xFFFFFFFFu;

struct FreeRange {
    uint32_t start = 0;
    uint32_t length = 0;
};

struct PoolEntry {
    int32_t row = 0;  // 0 to 2
    uint32_t offset = 0;
    uint32_t words = 0;
    bool used = false;  // acquired in the current pass
    int32_t holds = 0;  // tables the GPU may still read that use it
};

struct SceneChunkEntry {
    int32_t slot = 0;
    bool used = false;
    int32_t holds = 0;
};

// The caller's data stays alive and unchanged until the upload is flushed.
struct PoolUpload {
    int32_t row = 0;  // 0 to 5
    uint32_t offset = 0;
    uint32_t words = 0;
    const uint32_t* data = nullptr;
};

// The keys one pass used, kept while the GPU may read that pass's table.
struct PassKeys {
    uint64_t pass = 0;
    std::vector<std::string> entries;
    std::vector<std::string> chunks;
    int32_t refs = 0;  // 1 while shown, plus one per frame in flight that read it
};

class PoolResidency final : public AreaResidency {
public:
    PoolResidency(uint32_t field_words, uint32_t material_words, uint32_t background_words, uint32_t chunk_count);

    void begin_pass() override;
    uint32_t acquire_field(const std::string& area_key, const std::vector<uint32_t>& data) override;
    uint32_t acquire_material(const std::string& area_key, const std::vector<uint32_t>& data) override;
    uint32_t acquire_background(const std::string& area_key, const std::vector<uint32_t>& data) override;
    uint32_t acquire_cave(const std::string& biome_name, const std::vector<uint32_t>& data) override;
    uint32_t place_scene_chunks(const std::string& area_key, int chunk_index, const uint32_t* materials,
                                const uint32_t* colours, const uint32_t* backgrounds) override;
    void end_pass() override {}
    void evict_unused() override;

    uint32_t find_or_allocate(int row, const std::string& key, const uint32_t* data, uint32_t words);
    // First fit; 0 when no run is long enough.
    uint32_t take_range(int row, uint32_t words);

    // The table of the latest pass is now in the region-table buffer; the
    // table shown before stays held until the frames that read it are done.
    void show_latest_pass();
    // A frame that reads the shown table was submitted / its fence signalled.
    void frame_submitted(uint64_t frame);
    void frame_done(uint64_t frame);

    int32_t row_capacity[kPoolRows] = {};
    std::vector<FreeRange> free_ranges[kPoolRows];
    std::vector<int> free_chunks;
    std::map<std::string, PoolEntry> entries;
    std::map<std::string, SceneChunkEntry> chunks;
    std::vector<PoolUpload> uploads;
    bool evicted = false;
    bool chunk_pool_warned = false;

    uint64_t pass = 0;                                     // passes begun
    PassKeys building;                                     // keys of the latest pass
    std::vector<PassKeys> held;                            // passes whose tables the GPU may read
    uint64_t shown_pass = 0;                               // 0 before the first table is shown
    std::vector<std::pair<uint64_t, uint64_t>> in_flight;  // (frame, pass)

private:
    void give_back(int row, uint32_t offset, uint32_t words);
    void report_full_chunk_pool() const;
    void release_pass(uint64_t pass);
    void add_ref(uint64_t pass);
};

// Bytes of the GPU buffer of pool row `row`: from the residency when there
// is one, else fallback_words words.
uint64_t pool_buffer_bytes(const PoolResidency* residency, int row, uint64_t fallback_words);

}  // namespace kr

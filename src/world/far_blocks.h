#pragma once
// Far blocks: up to 512 chunks of 64 x 64 cells outside the view window that
// the GPU keeps in farCells, so that projectiles leaving the window still
// meet the world. The host chooses them where live projectiles are heading,
// enters them in the 48 x 48 far map around the view, and takes the blocks
// the GPU changed back into the world store.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "gpu/far_map.h"
#include "gpu/projectile_table.h"
#include "world/world_store.h"

namespace kr {

inline constexpr std::size_t kFarWantedMax = 256;
inline constexpr int32_t kFarIdleFrames = 30;
inline constexpr int32_t kFarUnusedFrame = -1000;
inline constexpr int32_t kFarOriginUnset = 0x10000000;

struct FarChunkSlot {
    uint64_t key = 0;
    int32_t chunk_x = 0, chunk_y = 0;
    bool used = false;
    bool release_pending = false;   // left the map while the GPU still needed it
    bool readback_pending = false;  // its cells are copied into farRead this frame
    int32_t last_used_frame = kFarUnusedFrame;
};

// Cells of the world store placed into a new slot this frame.
struct FarStoredCells {
    uint32_t slot = 0;
    const int32_t* cells = nullptr;  // 4096 words, owned by the world store
};

// KR_FARHOLD "a:b": blocks of tile column a and right of it wait until frame b.
struct FarHold {
    bool on = false;
    int32_t tile_x = 0;
    int32_t frame = 0;
};
FarHold far_hold_from_text(const char* text);

struct FarBlocks {
    std::vector<FarChunkSlot> slots = std::vector<FarChunkSlot>(kFarSlots);
    std::unordered_map<uint64_t, int> slot_of_key;
    int32_t origin_x = kFarOriginUnset, origin_y = kFarOriginUnset;
    uint32_t* map = nullptr;             // the mapped farMap words; null while there is none
    const int32_t* read = nullptr;       // the mapped farRead words
    bool jobs = false;                   // far blocks are being generated or read back
    std::vector<FarStoredCells> stored;  // emptied at the start of each step
    std::vector<uint32_t> readback;      // slots copied to farRead this frame
    FarHold hold;
    bool log = false;  // KR_FARLOG
};

// Writes the map word of a chunk when the map exists and holds the chunk.
void set_chunk_grid(FarBlocks& far, int chunk_x, int chunk_y, uint32_t value);
void release_chunk_slot(FarBlocks& far, int slot);
// The cells of a slot's farRead copy that lie outside the view window.
void store_chunk_cells(WorldStore& store, const FarBlocks& far, int slot, int view_x, int view_y);

// The frame's "far blocks" step: the map origin around the view, the blocks
// the live projectiles of the read-back head for, their slots and the slots
// whose changed cells are read back this frame.
void far_blocks_step(FarBlocks& far, const WorldStore& store, int view_x, int view_y, int32_t frame,
                     const uint8_t* projectiles, std::size_t projectile_count);

// World-store stage: slots overlapping the cells that left the window in a
// scroll by (sx, sy) from (ox, oy) are released, or taken off the map until
// the GPU is done with them.
void release_strip_slots(FarBlocks& far, int ox, int oy, int sx, int sy);
// World-store stage: last frame's read-back slots go into the store, and
// slots off the map that the GPU no longer needs are released.
void settle_far_readbacks(FarBlocks& far, WorldStore& store, int view_x, int view_y);

}  // namespace kr

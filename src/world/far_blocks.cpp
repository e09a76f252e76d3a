/*
 * Assigns a fixed pool of slots to world chunks near projectiles that leave the view, and
 * publishes the assignment to the GPU through the mapped far map. Each frame far_blocks_step
 * recentres the map, turns projectile paths into wanted blocks, gives them slots and lists the
 * changed slots to copy back. settle_far_readbacks later stores those copies and frees the slots
 * that were waiting for them. The slot records, slot_of_key and the map's block words must agree;
 * a release_pending slot is off the map but keeps its key, so its block cannot get a second slot
 * meanwhile.
 */
#include "world/far_blocks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace kr {

namespace {

constexpr int kSide = int(kFarMapSide);
constexpr float kSampleMargin = 48;  // samples this far inside the window need no far block
// With kSampleMargin at the same 48, every cell within reach of a skipped sample lies in the
// window; raising the reach alone would break that.
constexpr int kReach = 48;           // cells around a sample that are wanted

// The four floats must stay adjacent and in this order, because projectile_at fills them with a
// single 16-byte copy.
struct ProjectileView {
    float x, y, vx, vy;
    uint32_t serial;
};

ProjectileView projectile_at(const uint8_t* records, std::size_t i) {
    const uint8_t* r = records + i * kProjectileRecordBytes;
    ProjectileView p;
    std::memcpy(&p.x, r, 16);           // lane a: position and velocity per tick
    std::memcpy(&p.serial, r + 60, 4);  // lane d.w: 0 for an empty slot
    return p;
}

// While the origin is still kFarOriginUnset, ordinary chunk coordinates give negative offsets, so
// nothing counts as inside the map before the first step.
bool in_map(const FarBlocks& far, int chunk_x, int chunk_y) {
    const int dx = chunk_x - far.origin_x, dy = chunk_y - far.origin_y;
    return dx >= 0 && dy >= 0 && dx < kSide && dy < kSide;
}

bool gpu_marked(const FarBlocks& far, int slot) { return far.map[kFarMapInFlight + slot] != 0; }

// True only when the whole block is in the window; a block straddling the edge can still be wanted
// for its outer cells.
bool block_inside_view(int bx, int by, int view_x, int view_y) {
    const int x0 = bx * kChunkSide, y0 = by * kChunkSide;
    return x0 >= view_x && x0 + kChunkSide <= view_x + kViewW && y0 >= view_y && y0 + kChunkSide <= view_y + kViewH;
}

bool rects_overlap(int ax, int ay, int aw, int ah, int bx, int by, int bw, int bh) {
    return aw > 0 && ah > 0 && ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
}

// Unique wanted blocks in the order first met.
std::vector<std::pair<int, int>> wanted_blocks(const uint8_t* projectiles, std::size_t count, int view_x, int view_y) {
    std::vector<std::pair<int, int>> wanted;
    std::unordered_set<uint64_t> seen;
    // The limit is tested between projectiles, so the last one's blocks are all kept and the list
    // can end above kFarWantedMax.
    for (std::size_t i = 0; i < count && wanted.size() <= kFarWantedMax; ++i) {
        const ProjectileView p = projectile_at(projectiles, i);
        if (p.serial == 0) continue;
        // Nine points on a straight path: at 8 cells per tick they lie 16 cells apart and reach
        // 128 cells ahead.
        for (int t = 0; t <= 16; t += 2) {
            const float x = p.x + p.vx * float(t), y = p.y + p.vy * float(t);
            if (x > view_x + kSampleMargin && x < view_x + kViewW - kSampleMargin && y > view_y + kSampleMargin &&
                y < view_y + kViewH - kSampleMargin)
                continue;
            const int fx = int(std::floor(x)), fy = int(std::floor(y));
            // The shift rounds down for negative cells too: fx = 10 spans -38 to 58, which gives
            // blocks -1 and 0, where a division by 64 would miss block -1.
            for (int by = (fy - kReach) >> 6; by <= (fy + kReach) >> 6; ++by)
                for (int bx = (fx - kReach) >> 6; bx <= (fx + kReach) >> 6; ++bx)
                    if (!block_inside_view(bx, by, view_x, view_y) && seen.insert(chunk_key(bx, by)).second)
                        wanted.emplace_back(bx, by);
        }
    }
    return wanted;
}

// The first free slot, else the least recently used one that has been idle
// for more than 30 frames and whose cells the GPU no longer needs; -1 for none.
int choose_slot(const FarBlocks& far, int32_t frame) {
    int best = -1;
    for (int s = 0; s < int(far.slots.size()); ++s) {
        const FarChunkSlot& slot = far.slots[s];
        if (!slot.used) return s;
        // A slot taken earlier in the same step has age 0, so later wanted blocks cannot evict it;
        // age 30 is still kept, 31 may go.
        if (slot.release_pending || slot.readback_pending || gpu_marked(far, s) ||
            frame - slot.last_used_frame <= kFarIdleFrames)
            continue;
        if (best < 0 || slot.last_used_frame < far.slots[best].last_used_frame) best = s;
    }
    return best;
}

void rewrite_map(FarBlocks& far, int ox, int oy) {
    far.origin_x = ox;
    far.origin_y = oy;
    far.map[kFarMapOriginX] = uint32_t(ox);
    far.map[kFarMapOriginY] = uint32_t(oy);
    far.map[kFarMapWidth] = kFarMapSide;
    far.map[kFarMapHeight] = kFarMapSide;
    // Block words hold slot + 1, so zero means no block; the loop below enters the surviving slots
    // again relative to the new origin.
    std::memset(far.map + kFarMapBlocks, 0, sizeof(uint32_t) * kFarMapSide * kFarMapSide);
    for (int s = 0; s < int(far.slots.size()); ++s) {
        FarChunkSlot& slot = far.slots[s];
        // A slot already waiting for release stays off the map even if the new origin would cover
        // its chunk again.
        if (!slot.used || slot.release_pending) continue;
        if (in_map(far, slot.chunk_x, slot.chunk_y))
            set_chunk_grid(far, slot.chunk_x, slot.chunk_y, uint32_t(s + 1));
        else if (gpu_marked(far, s) || slot.readback_pending)
            slot.release_pending = true;  // released once its cells are stored
        else
            release_chunk_slot(far, s);
    }
}

void print_far_log(const FarBlocks& far, std::size_t wanted, int32_t frame, int view_x, int view_y,
                   const uint8_t* projectiles, std::size_t count) {
    std::string line;
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "frame %d: far %zu resident, %zu wanted, %d jobs, %zu uploads, %zu read back, view (%d, %d)", frame,
                  far.slot_of_key.size(), wanted, int(far.map[kFarMapNewCount]), far.stored.size(), far.readback.size(),
                  view_x, view_y);
    line = buf;
    for (std::size_t i = 0; i < count; ++i) {
        const ProjectileView p = projectile_at(projectiles, i);
        if (p.serial == 0 || (p.x >= view_x && p.x < view_x + kViewW && p.y >= view_y && p.y < view_y + kViewH))
            continue;
        std::snprintf(buf, sizeof buf, " | proj %d at (%.0f, %.0f) v (%.2f, %.2f)", int(i), p.x, p.y, p.vx, p.vy);
        line += buf;
    }
    std::printf("%s\n", line.c_str());
}

}  // namespace

FarHold far_hold_from_text(const char* text) {
    FarHold hold;
    // Both numbers must parse: "40" alone fills tile_x but leaves the hold off, while "40:600"
    // holds tile columns from 40 on until frame 600.
    if (text && std::sscanf(text, "%d:%d", &hold.tile_x, &hold.frame) == 2) hold.on = true;
    return hold;
}

void set_chunk_grid(FarBlocks& far, int chunk_x, int chunk_y, uint32_t value) {
    if (!far.map || !in_map(far, chunk_x, chunk_y)) return;
    // Rows of 48 words: with the origin at (-24, -24), chunk (0, 0) lands at 24 * 48 + 24 = 1176.
    far.map[kFarMapBlocks + (chunk_y - far.origin_y) * kSide + (chunk_x - far.origin_x)] = value;
}

// Saves no cells, so callers must first make sure that the slot has no GPU mark and no read-back
// outstanding. The map word is cleared before the reset, which wipes the chunk coordinates needed
// to find it.
void release_chunk_slot(FarBlocks& far, int slot) {
    FarChunkSlot& s = far.slots[slot];
    set_chunk_grid(far, s.chunk_x, s.chunk_y, 0);
    if (auto it = far.slot_of_key.find(s.key); it != far.slot_of_key.end() && it->second == slot)
        far.slot_of_key.erase(it);
    s = FarChunkSlot{};
    // A mark left behind would make the slot's next owner look changed.
    if (far.map) far.map[kFarMapInFlight + slot] = 0;
}

void store_chunk_cells(WorldStore& store, const FarBlocks& far, int slot, int view_x, int view_y) {
    const FarChunkSlot& s = far.slots[slot];
    const int32_t* cells = far.read + std::size_t(slot) * kChunkCellCount;
    for (int j = 0; j < kChunkSide; ++j) {
        for (int i = 0; i < kChunkSide; ++i) {
            const int x = s.chunk_x * kChunkSide + i, y = s.chunk_y * kChunkSide + j;
            const int32_t word = cells[j * kChunkSide + i];
            const bool inside = x >= view_x && x < view_x + kViewW && y >= view_y && y < view_y + kViewH;
            if (!inside && word != kNoStoredCell) store_world_cell(store, x, y, word);
        }
    }
}

void far_blocks_step(FarBlocks& far, const WorldStore& store, int view_x, int view_y, int32_t frame,
                     const uint8_t* projectiles, std::size_t projectile_count) {
    // Emptied before the early return, so a frame without a map leaves no old uploads or copies
    // listed.
    far.stored.clear();
    far.readback.clear();
    if (!far.map || !projectiles) return;
    // A reference into the mapped words: each increment below updates the count in the map itself.
    uint32_t& fresh = far.map[kFarMapNewCount];
    fresh = 0;
    // The map is centred on the view's middle chunk: a centre at cell 700 is chunk 10, so the
    // origin is -14 and changes only when the centre crosses a chunk border.
    const int ox = ((view_x + kViewW / 2) >> 6) - kSide / 2, oy = ((view_y + kViewH / 2) >> 6) - kSide / 2;
    if (ox != far.origin_x || oy != far.origin_y) rewrite_map(far, ox, oy);

    const auto wanted = wanted_blocks(projectiles, projectile_count, view_x, view_y);
    if (!wanted.empty()) far.jobs = true;
    const std::vector<uint32_t>* table = store.region_table;
    for (const auto& [bx, by] : wanted) {
        if (!in_map(far, bx, by)) continue;
        // The shift floors, so block -9 gives -2 + 35 = tile 33.
        const int tx = (bx >> 3) + 35, ty = (by >> 3) + 14;  // 8 blocks per tile
        if (table && table->size() > 7 && !world_mask_test(*table, tx, ty)) continue;
        if (far.hold.on && tx >= far.hold.tile_x && frame < far.hold.frame) continue;
        const uint64_t key = chunk_key(bx, by);
        if (auto it = far.slot_of_key.find(key); it != far.slot_of_key.end()) {
            FarChunkSlot& slot = far.slots[it->second];
            // A slot waiting for release is not revived; its block can get a new slot in a later
            // step, once this one is freed.
            if (!slot.release_pending) slot.last_used_frame = frame;
            continue;
        }
        // Goes on instead of stopping, so that resident blocks later in the list still have their
        // last use refreshed.
        if (fresh >= kFarNewMax) continue;
        const int s = choose_slot(far, frame);
        if (s < 0) break;
        if (far.slots[s].used) release_chunk_slot(far, s);
        // Positional values: they must follow the field order of FarChunkSlot, with used true and
        // both pending flags false.
        far.slots[s] = FarChunkSlot{key, bx, by, true, false, false, frame};
        far.slot_of_key[key] = s;
        set_chunk_grid(far, bx, by, uint32_t(s + 1));
        const auto stored = store.chunks.find(key);
        // Only a pointer is kept, so the upload must happen while the store's chunk stays in
        // place.
        if (stored != store.chunks.end()) far.stored.push_back({uint32_t(s), stored->second.data()});
        uint32_t* record = far.map + kFarMapNewRecords + 4 * fresh;
        record[0] = uint32_t(s);
        record[1] = uint32_t(bx);
        record[2] = uint32_t(by);
        record[3] = stored != store.chunks.end() ? 1 : 0;
        ++fresh;
    }

    if (far.jobs) {
        for (int s = 0; s < int(far.slots.size()); ++s) {
            if (!far.slots[s].used || !gpu_marked(far, s)) continue;
            // Clearing the mark as the copy is requested lets a later change set it again and be
            // collected by another step. Slots waiting for release are included, since this is how
            // their last cells get stored.
            far.map[kFarMapInFlight + s] = 0;
            far.slots[s].readback_pending = true;
            far.readback.push_back(uint32_t(s));
        }
    }
    // Slots waiting for release still have keys, so jobs stays on, and the two world-store
    // functions keep working, until the last one is freed.
    if (wanted.empty() && far.slot_of_key.empty()) far.jobs = false;
    if (far.log && far.jobs) print_far_log(far, wanted.size(), frame, view_x, view_y, projectiles, projectile_count);
}

void release_strip_slots(FarBlocks& far, int ox, int oy, int sx, int sy) {
    if (!far.jobs) return;
    const int ax = std::abs(sx), ay = std::abs(sy);
    // The strips lie on the side the view moves away from: with ox = 0, sx = 64 loses columns 0 to
    // 63, and sx = -64 loses the last 64 columns of the window.
    const int col_x = ox + (sx > 0 ? 0 : kViewW - ax), row_y = oy + (sy > 0 ? 0 : kViewH - ay);
    for (int s = 0; s < int(far.slots.size()); ++s) {
        FarChunkSlot& slot = far.slots[s];
        if (!slot.used || slot.release_pending) continue;
        const int x = slot.chunk_x * kChunkSide, y = slot.chunk_y * kChunkSide;
        if (!rects_overlap(x, y, kChunkSide, kChunkSide, col_x, oy, ax, kViewH) &&
            !rects_overlap(x, y, kChunkSide, kChunkSide, ox, row_y, kViewW, ay))
            continue;
        if ((far.map && gpu_marked(far, s)) || slot.readback_pending) {
            slot.release_pending = true;
            set_chunk_grid(far, slot.chunk_x, slot.chunk_y, 0);
        } else {
            release_chunk_slot(far, s);
        }
    }
}

void settle_far_readbacks(FarBlocks& far, WorldStore& store, int view_x, int view_y) {
    if (!far.jobs) return;
    for (int s = 0; s < int(far.slots.size()); ++s) {
        FarChunkSlot& slot = far.slots[s];
        if (!slot.used) continue;
        if (slot.readback_pending) {
            slot.readback_pending = false;
            // Must come before the release below, which resets the chunk coordinates that say
            // where the cells belong.
            if (far.read) store_chunk_cells(store, far, s, view_x, view_y);
        }
        // A mark set since the copy was requested means newer changes, so the slot waits for
        // another read-back.
        if (slot.release_pending && !(far.map && gpu_marked(far, s))) release_chunk_slot(far, s);
    }
}

}  // namespace kr

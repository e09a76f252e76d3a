/*
 * Hands out word offsets in six pools: rows 0 to 2 are cut from lists of free runs, while rows 3
 * to 5 share one slot number per scene chunk. begin_pass clears the used marks, then each acquire
 * finds its key or takes space and queues an upload, and the pass's keys gather in building. Once
 * that pass is shown, its keys are copied to held and counted by reference. Eviction frees what is
 * neither used by the current pass nor held.
 */
#include "world/pool_residency.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace kr {

PoolResidency::PoolResidency(uint32_t field_words, uint32_t material_words, uint32_t background_words,
                             uint32_t chunk_count) {
    const uint32_t ranged[3] = {field_words, material_words, background_words};
    for (int row = 0; row < 3; ++row) {
        row_capacity[row] = int32_t(ranged[row]);
        // Offset 0 means "no data" in the region table, so it is never handed out.
        if (ranged[row] > 1) free_ranges[row].push_back({1, ranged[row] - 1});
    }
    // A chunk slot covers the same words in all three scene rows, so their capacities are equal: 2
    // chunks give 8192 words each.
    for (int row = 3; row < kPoolRows; ++row) row_capacity[row] = int32_t(chunk_count * kSceneChunkWords);
    free_chunks.reserve(chunk_count);
    // Slots are taken from the back, so pushing the highest first makes slot 0 the first one
    // handed out.
    for (int slot = int(chunk_count) - 1; slot >= 0; --slot) free_chunks.push_back(slot);
}

void PoolResidency::begin_pass() {
    chunk_pool_warned = false;
    for (auto& [key, e] : entries) e.used = false;
    for (auto& [key, c] : chunks) c.used = false;
    // Pass numbers start at 1, which leaves 0 free to mean that none is shown. Replacing building
    // forgets the previous pass's keys unless add_ref has already copied them to held.
    building = PassKeys{++pass, {}, {}, 0};
}

// All ranged rows share one key map, so the prefix keeps an area's field, material and background
// apart, and keeps fields from caves, which also live in row 0.
uint32_t PoolResidency::acquire_field(const std::string& area_key, const std::vector<uint32_t>& data) {
    return find_or_allocate(0, "f:" + area_key, data.data(), uint32_t(data.size()));
}

uint32_t PoolResidency::acquire_material(const std::string& area_key, const std::vector<uint32_t>& data) {
    return find_or_allocate(1, "m:" + area_key, data.data(), uint32_t(data.size()));
}

uint32_t PoolResidency::acquire_background(const std::string& area_key, const std::vector<uint32_t>& data) {
    return find_or_allocate(2, "b:" + area_key, data.data(), uint32_t(data.size()));
}

uint32_t PoolResidency::acquire_cave(const std::string& biome_name, const std::vector<uint32_t>& data) {
    return find_or_allocate(0, "c:" + biome_name, data.data(), uint32_t(data.size()));
}

uint32_t PoolResidency::find_or_allocate(int row, const std::string& key, const uint32_t* data, uint32_t words) {
    if (auto it = entries.find(key); it != entries.end()) {
        // The data under one key never changes, so a resident entry is taken as is.
        if (!it->second.used) {
            it->second.used = true;
            building.entries.push_back(key);
        }
        return it->second.offset;
    }
    // Empty data takes no space and gets no entry; its offset 0 reads as "no data".
    if (words == 0) return 0;
    uint32_t offset = take_range(row, words);
    // Eviction is put off until a request fails, so unused data stays resident for later passes as
    // long as there is room. Ranges acquired earlier in this pass are marked used and survive it.
    if (offset == 0) {
        evict_unused();
        evicted = true;
        offset = take_range(row, words);
        if (offset == 0) throw std::runtime_error("a GPU pool is full");
    }
    entries.emplace(key, PoolEntry{row, offset, words, true, 0});
    building.entries.push_back(key);
    uploads.push_back({row, offset, words, data});
    return offset;
}

// Cuts from the front of the first run that fits: asking {1, 99} for 40 words returns 1 and leaves
// {41, 59}. Runs start at 1 or later, so 0 can mean failure. The caller must filter out requests
// for zero words, which would get an offset without reserving anything.
uint32_t PoolResidency::take_range(int row, uint32_t words) {
    auto& runs = free_ranges[row];
    for (auto it = runs.begin(); it != runs.end(); ++it) {
        if (it->length < words) continue;
        const uint32_t start = it->start;
        it->start += words;
        it->length -= words;
        if (it->length == 0) runs.erase(it);
        return start;
    }
    return 0;
}

uint32_t PoolResidency::place_scene_chunks(const std::string& area_key, int chunk_index, const uint32_t* materials,
                                           const uint32_t* colours, const uint32_t* backgrounds) {
    const std::string key = area_key + "#" + std::to_string(chunk_index);
    if (auto it = chunks.find(key); it != chunks.end()) {
        if (!it->second.used) {
            it->second.used = true;
            building.chunks.push_back(key);
        }
        return uint32_t(it->second.slot) * kSceneChunkWords;
    }
    if (free_chunks.empty()) {
        evict_unused();
        evicted = true;
    }
    // Unlike a full ranged pool, which throws, a full chunk pool only leaves this chunk out, and
    // the report is printed at most once per pass.
    if (free_chunks.empty()) {
        if (!chunk_pool_warned) {
            chunk_pool_warned = true;
            report_full_chunk_pool();
        }
        return kNoSceneChunk;
    }
    const int slot = free_chunks.back();
    free_chunks.pop_back();
    chunks.emplace(key, SceneChunkEntry{slot, true, 0});
    building.chunks.push_back(key);
    // One slot gives one offset for all three rows, so a single return value locates materials,
    // colours and backgrounds: slot 3 starts at word 12288.
    const uint32_t offset = uint32_t(slot) * kSceneChunkWords;
    uploads.push_back({3, offset, kSceneChunkWords, materials});
    uploads.push_back({4, offset, kSceneChunkWords, colours});
    uploads.push_back({5, offset, kSceneChunkWords, backgrounds});
    return offset;
}

void PoolResidency::report_full_chunk_pool() const {
    std::string line = "the scene chunk pool is full, chunks left out:";
    std::string area;
    int count = 0;
    auto flush = [&] {
        if (count > 0) line += " " + area + " " + std::to_string(count);
    };
    // The map is sorted by key, so chunks of one area are adjacent and a single running count is
    // enough. The flush after the loop writes the last area.
    for (const auto& [key, c] : chunks) {
        if (!c.used) continue;
        const std::string owner = key.substr(0, key.find('#'));
        if (owner != area) {
            flush();
            area = owner;
            count = 0;
        }
        ++count;
    }
    flush();
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Keeps the runs sorted by start and merges touching ones, so that long requests can be met again.
// With {1, 40} and {61, 39} free, giving back 20 words at 41 first makes {41, 59}, then {1, 99}.
void PoolResidency::give_back(int row, uint32_t offset, uint32_t words) {
    auto& runs = free_ranges[row];
    auto at = std::find_if(runs.begin(), runs.end(), [&](const FreeRange& r) { return r.start >= offset; });
    at = runs.insert(at, FreeRange{offset, words});
    // The following run is merged first because erasing it leaves the iterator to the new run
    // valid for the check against the run before.
    if (auto next = at + 1; next != runs.end() && at->start + at->length == next->start) {
        at->length += next->length;
        runs.erase(next);
    }
    if (at != runs.begin()) {
        auto prev = at - 1;
        if (prev->start + prev->length == at->start) {
            prev->length += at->length;
            runs.erase(at);
        }
    }
}

void PoolResidency::evict_unused() {
    for (auto it = entries.begin(); it != entries.end();) {
        // The used mark protects the pass being built before its table is shown; holds protect
        // older passes whose marks are already cleared.
        if (it->second.used || it->second.holds > 0) {
            ++it;
            continue;
        }
        give_back(it->second.row, it->second.offset, it->second.words);
        it = entries.erase(it);
    }
    for (auto it = chunks.begin(); it != chunks.end();) {
        if (it->second.used || it->second.holds > 0) {
            ++it;
            continue;
        }
        free_chunks.push_back(it->second.slot);
        it = chunks.erase(it);
    }
}

// The first reference copies the key list and raises each key's holds by one; later ones only
// count up. The at() lookups succeed because the keys in building are still marked used and cannot
// have been evicted.
void PoolResidency::add_ref(uint64_t which) {
    auto it = std::find_if(held.begin(), held.end(), [&](const PassKeys& p) { return p.pass == which; });
    if (it == held.end()) {
        if (which != building.pass) return;  // a pass that is no longer known holds nothing
        held.push_back(building);
        it = held.end() - 1;
        for (const std::string& key : it->entries) ++entries.at(key).holds;
        for (const std::string& key : it->chunks) ++chunks.at(key).holds;
    }
    ++it->refs;
}

void PoolResidency::release_pass(uint64_t which) {
    auto it = std::find_if(held.begin(), held.end(), [&](const PassKeys& p) { return p.pass == which; });
    // Only the last reference lowers the holds. Nothing is freed here; the ranges stay resident
    // until an eviction.
    if (it == held.end() || --it->refs > 0) return;
    for (const std::string& key : it->entries) --entries.at(key).holds;
    for (const std::string& key : it->chunks) --chunks.at(key).holds;
    held.erase(it);
}

void PoolResidency::show_latest_pass() {
    if (pass == 0 || shown_pass == pass) return;
    // The new pass is held before the old one is released, so keys used by both stay held
    // throughout.
    add_ref(pass);
    if (shown_pass != 0) release_pass(shown_pass);
    shown_pass = pass;
}

void PoolResidency::frame_submitted(uint64_t frame) {
    if (shown_pass == 0) return;
    add_ref(shown_pass);
    in_flight.emplace_back(frame, shown_pass);
}

// Finishing a frame also finishes the earlier ones: with 7, 8 and 9 in flight, 8 releases 7 and 8.
void PoolResidency::frame_done(uint64_t frame) {
    for (auto it = in_flight.begin(); it != in_flight.end();) {
        if (it->first > frame) {
            ++it;
            continue;
        }
        const uint64_t which = it->second;
        it = in_flight.erase(it);
        release_pass(which);
    }
}

uint64_t pool_buffer_bytes(const PoolResidency* residency, int row, uint64_t fallback_words) {
    // The capacity is stored signed, so it goes through uint32_t first to keep values from 2^31 up
    // from being sign-extended.
    return 4 * (residency ? uint64_t(uint32_t(residency->row_capacity[row])) : fallback_words);
}

}  // namespace kr

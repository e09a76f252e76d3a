/*
 * Streams entities in and out around the current tile. Queued entries wait until they are near and
 * in view, then become alive; when out of reach they are parked or killed, and done retires them
 * for good. Each call of run_tile_spawn_scripts may sweep entities that no entry holds, then walks
 * the list, wakes parked strays, queues the output of newly run tile scripts and finally spends
 * its budget on the nearest candidates. Entries queued in a call are first considered in the next
 * one.
 */
#include "world/deferred_spawns.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "entities/entity_runtime.h"
#include "world/chunk_scripts.h"
#include "world/region_streaming.h"
#include "world/world_store.h"

namespace kr {

namespace {

// The comparison is strict: after a sweep at frame 100 the next regular one comes at frame 115.
constexpr int32_t kSweepFrames = 14;

// The larger of the two axis distances, so diagonal neighbours are at 1 and tile (3, 4) is 2 away
// from (5, 3).
int tile_distance(int tx, int ty, const SpawnTick& tick) {
    return std::max(std::abs(tx - tick.current_tile[0]), std::abs(ty - tick.current_tile[1]));
}

int distance_of(double x, double y, const SpawnTick& tick) {
    const auto [tx, ty] = tile_of(x, y);
    return tile_distance(tx, ty, tick);
}

bool marked(double x, double y, const SpawnTick& tick) {
    const auto [tx, ty] = tile_of(x, y);
    // Without a region table nothing is marked, so live entities count as out of reach at any
    // distance.
    return tick.region_table && world_mask_test(*tick.region_table, tx, ty);
}

// The view window less a 16-cell rim.
bool in_inner_view(double x, double y, const SpawnTick& tick) {
    return x >= tick.view_x + 16 && x < tick.view_x + 1008 && y >= tick.view_y + 16 && y < tick.view_y + 560;
}

void sweep(DeferredSpawns& s, const SpawnWorld& w, const SpawnTick& tick) {
    s.sweep_frame = tick.frame;
    // Entities held by an entry are left to the main walk, which keeps the entry's alive and
    // parked flags in step with them.
    std::set<int> held;
    for (const DeferredSpawn& r : s.deferred_spawns)
        if (r.alive || r.parked) held.insert(r.entity);
    for (int id : w.entities->entities_with_tag("")) {
        if (held.count(id)) continue;
        const EntityRecord* e = w.entities->find_entity(id);
        // is_parkable also checks that park_entity is set, so the call below needs no test of its
        // own.
        if (!e || !is_parkable(e, w)) continue;
        if (distance_of(e->x, e->y, tick) <= 2 && marked(e->x, e->y, tick)) continue;
        w.park_entity(id);
    }
}

std::vector<SpawnEntry> live_tile_spawns(DeferredSpawns& s, const SpawnWorld& w, const SpawnTick& tick, int tx,
                                         int ty) {
    auto cached = s.tile_script_cache.find({tx, ty});
    if (cached != s.tile_script_cache.end()) return cached->second;
    std::vector<SpawnEntry> list;
    ChunkSpawnResult result;
    if (w.archive && w.biome_map &&
        run_chunk_scripts(*w.archive, *w.biome_map, w.seed, tx, ty, result, nullptr, true, false)) {
        // Scene records (kind 3) and records without a file are dropped; the rest keep their
        // component overrides.
        for (SpawnRecord& r : result.spawn_records)
            if (r.kind != 3 && !r.file.empty()) list.push_back({r.file, r.x, r.y, std::move(r.components)});
        if (tick.log) {
            const std::string perk = w.global_value ? w.global_value("TEMPLE_NEXT_PERK_INDEX") : "-";
            std::printf(
                "frame %d: the spawn scripts of tile (%d, %d) run: %zu entities, TEMPLE_NEXT_PERK_INDEX now %s\n",
                tick.frame, tx, ty, list.size(), perk.c_str());
        }
    }
    // An empty list is stored too, so a tile whose scripts could not run is not tried again while
    // the cache holds it.
    s.tile_script_cache[{tx, ty}] = list;
    return list;
}

struct Candidate {
    double distance2;
    size_t index;
};

}  // namespace

void queue_deferred_spawns(DeferredSpawns& s, const std::string& area_key, const std::vector<SpawnEntry>& spawns) {
    if (s.castprobe) return;
    for (const SpawnEntry& e : spawns) {
        // The key is the whole-number position plus the file: the same file at x 10.2 and 10.9 on
        // one row is queued once. Finished entries keep their key, so queueing the same spawn
        // again does not revive it.
        if (!s.queued_spawn_keys.emplace(int32_t(std::floor(e.y)), int32_t(std::floor(e.x)), e.file).second) continue;
        const auto [tx, ty] = tile_of(e.x, e.y);
        s.deferred_spawns.push_back({.area_key = area_key,
                                     .file = e.file,
                                     .x = e.x,
                                     .y = e.y,
                                     .overrides = e.overrides,
                                     .tile_x = tx,
                                     .tile_y = ty});
    }
}

// Accepts live root entities other than the player that have a slot from 1 to 4095, pass the
// gpu_parkable hook and carry no projectile component. With either hook unset nothing is parkable,
// and the main walk kills instead.
bool is_parkable(const EntityRecord* e, const SpawnWorld& w) {
    if (!e || !e->alive || e->parent != 0 || e->id == w.player) return false;
    if (e->gpu_slot < 1 || e->gpu_slot > 4095) return false;
    if (!w.park_entity || !w.gpu_parkable || !w.gpu_parkable(*e)) return false;
    auto it = e->components_by_type.find("ProjectileComponent");
    return it == e->components_by_type.end() || it->second.empty();
}

void run_tile_spawn_scripts(DeferredSpawns& s, const SpawnWorld& w, const SpawnTick& tick, int budget) {
    if (!w.entities) return;
    if (tick.frame - s.sweep_frame > kSweepFrames || tick.region_changed) sweep(s, w, tick);

    // Read before the countdown, so spawn_hold = 1 blocks this call and frees the next. A hold
    // stops spawning and waking, not parking or killing.
    const bool hold = tick.region_changed || s.spawn_hold > 0;
    if (s.spawn_hold > 0) --s.spawn_hold;

    std::vector<Candidate> candidates;
    std::vector<std::pair<std::string, std::vector<SpawnEntry>>> marker_lists;
    auto consider = [&](size_t i, double x, double y) {
        if (hold || s.deferred_spawns[i].alive) return;
        if (distance_of(x, y, tick) <= 1 && in_inner_view(x, y, tick)) {
            const double dx = x - tick.player_x, dy = y - tick.player_y;
            candidates.push_back({dx * dx + dy * dy, i});
        }
    };
    // Indexes, not references: queueing below may grow the list.
    for (size_t i = 0; i < s.deferred_spawns.size(); ++i) {
        DeferredSpawn& r = s.deferred_spawns[i];
        if (r.done) continue;
        if (r.file == kTileScriptsMarker) {
            if (tile_distance(r.tile_x, r.tile_y, tick) > 1) continue;
            // Set before the scripts run, so each marker entry triggers them at most once.
            r.done = true;
            marker_lists.emplace_back(r.area_key, live_tile_spawns(s, w, tick, r.tile_x, r.tile_y));
            continue;
        }
        if (r.alive || r.parked) {
            EntityRecord* e = w.entities->find_entity(r.entity);
            // An entity that has died, vanished or gained a parent ends its entry, and it is not
            // spawned again.
            if (!e || !(e->alive || e->parked) || e->parent != 0) {
                r.done = true;
                r.parked = r.alive = false;
                continue;
            }
            if (r.parked) {
                consider(i, e->x, e->y);
                continue;
            }
            // Entities enter at tile distance 1 but stay until beyond 2 while their tile is
            // marked. The gap keeps one at a tile border from switching back and forth.
            if (distance_of(e->x, e->y, tick) <= 2 && marked(e->x, e->y, tick)) continue;
            if (is_parkable(e, w)) {
                w.park_entity(r.entity);
                r.parked = true;
            } else {
                // The flag is up only during this kill, which sets it apart from other deaths.
                // With entity back at 0 the entry waits again and will respawn from its file at
                // the queued position, whereas a parked entity keeps its id and current place.
                s.streaming_kill = true;
                w.entities->kill_entity(r.entity);
                s.streaming_kill = false;
                r.entity = 0;
            }
            r.alive = false;
            continue;
        }
        consider(i, r.x, r.y);
    }

    if (!hold && w.parked_ids) {
        // Parked entries already compete as candidates; this pass wakes only parked entities
        // without an entry, such as those the sweep parked, and spends no budget on them.
        std::set<int> held;
        for (const DeferredSpawn& r : s.deferred_spawns)
            if (r.parked) held.insert(r.entity);
        for (int id : w.parked_ids()) {
            const EntityRecord* e = w.entities->find_entity(id);
            if (!e || !e->parked || e->parent != 0 || held.count(id)) continue;
            if (distance_of(e->x, e->y, tick) <= 1 && marked(e->x, e->y, tick) && in_inner_view(e->x, e->y, tick))
                w.wake_entity(id);
        }
    }

    // Appending leaves the candidates' indexes valid.
    for (const auto& [key, list] : marker_lists) queue_deferred_spawns(s, key, list);

    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        // Equal distances fall back to list order, which keeps the result the same from run to
        // run.
        return a.distance2 != b.distance2 ? a.distance2 < b.distance2 : a.index < b.index;
    });
    const auto start = std::chrono::steady_clock::now();
    int taken = 0;
    for (const Candidate& c : candidates) {
        if (taken >= budget) break;
        // The time limit applies from the second candidate on, so a positive budget always makes
        // some progress.
        if (taken > 0 &&
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() > tick.spawn_millis)
            break;
        ++taken;
        DeferredSpawn& r = s.deferred_spawns[c.index];
        if (r.parked) {
            w.wake_entity(r.entity);
            r.parked = false;
            r.alive = true;
            continue;
        }
        r.entity = w.entities->spawn_from_xml(r.file, r.x, r.y, 0, true, &r.overrides);
        r.alive = r.entity != 0;
        // A spawn that yields no entity retires the entry instead of being retried on each call.
        if (r.entity == 0) r.done = true;
    }
}

}  // namespace kr

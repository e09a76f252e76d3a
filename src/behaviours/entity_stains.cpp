/*
 * Works out which cells each creature's visible pixels cover and passes them to the status
 * effects, so that stains follow what the body touches. Each tick first collects the slots that
 * are near the window, then refreshes the stains of those that are due, and finally syncs the game
 * effects of all collected entities in one call. Spreading the refreshes over frames keeps the
 * pixel work small, while the sync does not wait for a refresh.
 */
#include "behaviours/entity_stains.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "behaviours/status_effects.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"

namespace kr {

namespace {

constexpr int kFirstFrame = 6;
constexpr int kStainSwitchFrame = 20;
constexpr int kStatusLineEvery = 60;
constexpr int kWindowMargin = 8;
constexpr int kWindowWidth = 1024, kWindowHeight = 576;
constexpr uint32_t kOpaqueAlpha = 128;

// A range test, so it depends on the order of the EntityKind values between walker and player.
bool takes_stains(const EntityState& e) {
    return e.st.x >= int32_t(EntityKind::walker) && e.st.x <= int32_t(EntityKind::player) &&
           (e.st.w & ent_flag::freed) == 0;
}

// With the window at x = 100, positions from 92 to 1132 count as near.
bool near_window(const EntityState& e, int wx, int wy) {
    return e.a.x >= float(wx - kWindowMargin) && e.a.x <= float(wx + kWindowWidth + kWindowMargin) &&
           e.a.y >= float(wy - kWindowMargin) && e.a.y <= float(wy + kWindowHeight + kWindowMargin);
}

// KR_STAIN at frame 20: "material:amount:kind"; a kind beginning with d is swallowed, any other sets the
// player's coverage of the material.
void apply_stain_switch(StainsContext& c, int player) {
    char name[64] = {};
    float amount = 0.5f;
    char kind[16] = {};
    // The widths leave room for the terminating zero in each buffer. The kind may be missing, in
    // which case the coverage is set.
    const int read = std::sscanf(std::string(c.stain).c_str(), "%63[^:]:%f:%15s", name, &amount, kind);
    if (read < 2 || !c.materials) return;
    const MaterialDef* m = c.materials->find(name);
    if (!m) return;
    if (kind[0] == 'd')
        c.statuses->add_ingestion(player, m->index, amount);
    else
        c.statuses->state_of(player).material_levels[m->index] = amount;
}

void print_status_line(StainsContext& c, int player) {
    std::string statuses, effects;
    for (const std::string& id : c.statuses->active_statuses(player)) statuses += id + " ";
    for (const ActiveGameEffect& e : c.slots.world.collect_game_effects())
        if (e.entity == player) effects += e.effect + " ";
    std::printf("frame %d: statuses of the player: %s| effects: %s%c", c.slots.frame, statuses.c_str(), effects.c_str(),
                '\n');
}

}  // namespace

// The low four bits of id and frame must match, so an entity comes up once in 16 frames: entity 5
// at frames 5, 21 and 37. Slot 0 is also due on every third frame.
bool stains_due(int slot, int entity, int frame) {
    return ((entity ^ frame) & 15) == 0 || (slot == 0 && frame % 3 == 0);
}

// Appends the world cell of each sufficiently opaque pixel of the given sprites' standing images.
// Overlapping sprites give the same cell more than once.
void append_body_pixels(const GpuSlots& s, int slot, const std::vector<int>& sprites,
                        std::vector<std::pair<int, int>>& out) {
    const EntityState& e = s.ents[size_t(slot)];
    const bool mirrored = e.st.y < 0;
    const int x0 = int(std::floor(e.a.x)), y0 = int(std::floor(e.a.y));
    const std::vector<uint32_t>& atlas = s.table.atlas;
    for (const int index : sprites) {
        const SpriteInstance& sprite = s.table.sprites[size_t(index)];
        const SpriteImage& image = sprite.stand;
        // Mirrors around the origin column: with width 10 and offset 3, ox is 6, and column 3
        // lands on x0 in both directions while column 0 moves from x0 - 3 to x0 + 3.
        const int ox = mirrored ? image.width - sprite.offset_x - 1 : sprite.offset_x;
        const int oy = sprite.offset_y;
        for (int r = 0; r < image.height; ++r)
            for (int col = 0; col < image.width; ++col) {
                const size_t word = size_t(image.offset) + size_t(r) * size_t(image.width) + size_t(col);
                // Alpha is the top byte of the word. Images reaching past the atlas are cut off
                // rather than read.
                if (word >= atlas.size() || (atlas[word] >> 24) < kOpaqueAlpha) continue;
                const int cx = mirrored ? image.width - col - 1 : col;
                out.emplace_back(x0 - ox + cx, y0 - oy + r);
            }
    }
}

// One draw in six goes on to the percentage test, so a chance of 30 gives water in about 5% of
// calls and 100 in one of six. Without a chance nothing is drawn, which leaves the generator's
// sequence untouched.
int random_water_of(std::mt19937& rng, int chance, int water) {
    if (chance <= 0) return 0;
    if (rng() % 6 != 1) return 0;
    if (uint32_t(chance) < rng() % 100 + 1) return 0;
    return water;
}

void run_stains(StainsContext& c) {
    GpuSlots& s = c.slots;
    // Without loaded status definitions the whole pass, including the stain switch and the log, is
    // skipped.
    if (!c.statuses || c.statuses->defs.empty() || s.frame < kFirstFrame) return;
    EntityRuntime& world = s.world;
    const int player = world.player;
    if (!c.stain.empty() && s.frame == kStainSwitchFrame) apply_stain_switch(c, player);
    if (c.script_log && s.frame % kStatusLineEvery == 0) print_status_line(c, player);

    // The slots that take part this tick, and which of them are looked at.
    struct Taking {
        int slot, entity;
        bool refresh;
    };
    std::vector<Taking> taking;
    std::vector<int> refreshed;  // slot -> 1 when looked at this tick
    const uint32_t count = std::min<uint32_t>(s.live_slots, kEntitySlots);
    for (uint32_t slot = 0; slot < count; ++slot) {
        const EntityState& e = s.ents[slot];
        if (!takes_stains(e)) continue;
        // Slot 0 is the player whatever the slot array says; a slot with id 0 has no entity and is
        // passed over.
        const int entity = slot == 0 ? player : s.slot_entities[slot];
        if (entity == 0 || !near_window(e, c.window_x, c.window_y)) continue;
        const bool refresh = stains_due(int(slot), entity, s.frame);
        taking.push_back({int(slot), entity, refresh});
        if (refresh) {
            // Allocated on the first due slot, so an empty vector later means that the sprite walk
            // can be skipped.
            if (refreshed.empty()) refreshed.assign(count, 0);
            refreshed[slot] = 1;
        }
    }
    // The sprites of the looked-at slots, in one walk of the instance list.
    std::vector<std::pair<int, int>> sprites_by_slot;
    if (!refreshed.empty())
        for (size_t i = 0; i < s.table.sprites.size(); ++i) {
            const int owner = s.table.sprites[i].slot;
            // A sprite's owner may lie outside the live slots, so it is bounded before it is used
            // as an index.
            if (owner >= 0 && uint32_t(owner) < count && refreshed[size_t(owner)])
                sprites_by_slot.emplace_back(owner, int(i));
        }
    // Sorted by slot for the binary search below; stable, so that each slot's sprites keep their
    // order in the instance list.
    std::stable_sort(sprites_by_slot.begin(), sprites_by_slot.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    const MaterialDef* water_def = c.materials ? c.materials->find("water") : nullptr;
    // Without a water material this is 0, the same value random_water_of gives for no rain.
    const int water = water_def ? water_def->index : 0;
    std::vector<int> own_sprites;
    std::vector<std::pair<int, int>> pixels;
    std::vector<int> synced;
    synced.reserve(taking.size());
    for (const Taking& t : taking) {
        if (t.refresh) {
            own_sprites.clear();
            const auto first = std::lower_bound(sprites_by_slot.begin(), sprites_by_slot.end(), t.slot,
                                                [](const auto& p, int slot) { return p.first < slot; });
            for (auto it = first; it != sprites_by_slot.end() && it->first == t.slot; ++it)
                own_sprites.push_back(it->second);
            pixels.clear();
            append_body_pixels(s, t.slot, own_sprites, pixels);
            const EntityState& e = s.ents[size_t(t.slot)];
            const int chance = c.water_chance ? c.water_chance(e.a.x, e.a.y) : 0;
            // Only refreshed entities draw from the generator, in slot order.
            const int rain = random_water_of(c.rng, chance, water);
            c.statuses->update_stains(t.entity, s.frame, pixels, c.material_at, rain);
        }
        // Every collected entity is listed, refreshed or not, so its effects stay in step between
        // refreshes.
        synced.push_back(t.entity);
    }
    // Runs after all stain updates, so it sees the results of this tick, and it is called even
    // with an empty list.
    c.statuses->sync_game_effects(synced);
}

}  // namespace kr

// Shot upload into the cast ring and the single-shot rows, and the spawn
// request lists.
#include "spells/projectile_system.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "spells/fx_tables.h"
#include "spells/projectile_kinds.h"
#include "spells/projectile_types.h"
#include "spells/shot.h"
#include "spells/shot_modifier_row.h"
#include "spells/spawn_records.h"

namespace kr {

// Has to run before shots are uploaded or spawns queued, since it sets the buffer pointers and
// creates the type table. Sizes are checked before anything is stored, so a throw leaves the
// earlier binding as it was. The spawn buffer is zeroed only up to its request records.
void ProjectileSystem::bind_buffers(std::span<std::byte> fx_tables, std::span<uint32_t> word_pool,
                                    std::span<std::byte> spawn_buffer) {
    if (fx_tables.size() < kFxTablesBytes || word_pool.size() < kFxPoolWords || spawn_buffer.size() < kSpawnBufferBytes)
        throw std::invalid_argument("projectile buffers smaller than their layout");
    tables = reinterpret_cast<FxTables*>(fx_tables.data());
    pool = word_pool;
    spawn = reinterpret_cast<SpawnBuffer*>(spawn_buffer.data());
    std::fill_n(fx_tables.data(), kFxTablesBytes, std::byte{0});
    std::fill_n(spawn_buffer.data(), offsetof(SpawnBuffer, requests), std::byte{0});
    types_ = std::make_unique<ProjectileTypes>(*tables, pool, gpu_lua_enabled);
    types_->material_index = material_index;
}

ProjectileSystem::ProjectileSystem(bool gpu_lua_enabled) : gpu_lua_enabled(gpu_lua_enabled) {}
// Defaulted here, where ProjectileTypes is a complete type, which deleting the owned type table
// needs.
ProjectileSystem::~ProjectileSystem() = default;

int ProjectileSystem::allocate_shot(ProjectileKinds& kinds, const Shot& shot, double speed_factor) {
    const int row = shot_counter % static_cast<int>(kCastShotRows);
    // Advanced before the upload, because payloads allocate their own rows recursively and must
    // not get this one.
    ++shot_counter;
    const int ring = static_cast<int>(kCastRingSpawnRecords);
    int count = static_cast<int>(shot.projectiles.size());
    if (count > ring) {
        std::fprintf(stderr, "shot of %d projectiles cut to %d\n", count, ring);
        count = ring;
    }
    int first = ring_cursor % ring;
    // A shot's records have to be contiguous, so one that would cross the ring's end starts again
    // at 0. In a ring of 64 with the cursor at 60, 10 projectiles move the cursor to 64, take
    // records 0 to 9 and leave it at 74.
    if (first + count > ring) {
        ring_cursor += ring - first;
        first = 0;
    }
    ring_cursor += count;
    upload_shot(kinds, shot, row, first, speed_factor);
    return row;
}

// Returns the kind's registered type, or registers it while there is room. With the table full,
// the file's plain kind stands in if it already has a type, at the cost of the modifiers; failing
// that the result is -1, reported once per file.
int ProjectileSystem::type_for_projectile(ProjectileKinds& kinds, const ProjectileKind& kind, const std::string& file) {
    if (const int known = types_->type_of(kind); known >= 0) return known;
    if (types_->type_count() < static_cast<int>(kProjectileTypes)) return types_->register_type(kind);
    if (const int plain = types_->type_of(kinds.get(file)); plain >= 0) return plain;
    if (files_left_out.insert(file).second)
        std::fprintf(stderr, "projectile types full: %s not spawned\n", file.c_str());
    return -1;
}

void ProjectileSystem::upload_shot(ProjectileKinds& kinds, const Shot& shot, int row, int first, double speed_factor) {
    ShotModifierRow& modifiers = spawn->rows[row];
    // Written first, because the explosion additions that select the kind variant are read back
    // from the row.
    write_shot_modifier_row(shot, speed_factor, material_index, modifiers);
    const float radius_add = modifiers.explosion_radius;
    const float damage_add = modifiers.damage_explosion_add;
    const std::string modifier_text = shot_modifier_text(shot);
    const size_t count = std::min<size_t>(shot.projectiles.size(), kCastRingSpawnRecords);
    int written = 0;
    for (size_t j = 0; j < count; ++j) {
        const ShotProjectile& entry = shot.projectiles[j];
        const ProjectileKind& named =
            entry.kind_key.empty() ? kinds.get_with_modifiers(entry, modifier_text) : kinds.get(entry.kind_key);
        const int type =
            type_for_projectile(kinds, *kinds.with_explosion_add(&named, radius_add, damage_add), entry.file);
        // A projectile without a type leaves no gap: the next one takes its record, and the row's
        // count covers only those written.
        if (type < 0) continue;
        // Built aside and stored last: a payload that wraps the ring may reuse this record.
        ProjectileSpawnRecord record;
        record.type = type;
        record.trigger_count = static_cast<int32_t>(std::min<size_t>(entry.triggers.size(), kSpawnTriggersMax));
        for (int k = 0; k < record.trigger_count; ++k) {
            const ShotTrigger& trigger = entry.triggers[k];
            SpawnTrigger& out = record.triggers[k];
            out.kind = trigger.kind;
            out.frames = trigger.frames;
            if (!trigger.payload || trigger.payload->projectiles.empty()) continue;
            // Recurses through upload_shot, so nested payloads get rows and ring records of their
            // own.
            out.row = allocate_shot(kinds, *trigger.payload, 1.0);
            const double child_speed = trigger.payload->number("child_speed_multiplier", 1);
            // A second row is spent only when the child speed differs from 1; otherwise both
            // fields name the same row.
            out.row_child_speed = child_speed != 1 ? allocate_shot(kinds, *trigger.payload, child_speed) : out.row;
        }
        spawn->spawns[(first + written) & (kProjectileSpawnRecords - 1)] = record;
        ++written;
    }
    modifiers.first_spawn_record = static_cast<float>(first);
    modifiers.projectile_count = static_cast<float>(written);
}

// Rows and records for single shots lie past those allocate_shot cycles through, so later casts do
// not overwrite them. Returns -1 when either range is used up. A file that gets no type still
// yields a row, with a projectile count of 0.
int ProjectileSystem::single_projectile_shot(ProjectileKinds& kinds, const std::string& file) {
    if (single_rows >= static_cast<int>(kSingleShotRows) || single_slots >= static_cast<int>(kSingleShotSlots))
        return -1;
    Shot shot;
    shot.projectiles.emplace_back().file = file;
    const int row = static_cast<int>(kCastShotRows) + single_rows;
    upload_shot(kinds, shot, row, static_cast<int>(kCastRingSpawnRecords) + single_slots, 1.0);
    ++single_rows;
    ++single_slots;
    return row;
}

int ProjectileSystem::type_of_file(ProjectileKinds& kinds, const std::string& file) {
    return type_for_projectile(kinds, kinds.get(file), file);
}

// The lists alternate by the tick's lowest bit, and the stored count is clamped before use.
uint32_t ProjectileSystem::requests_of_tick(int tick) const {
    if (!spawn) return 0;
    const int32_t n = spawn->request_count[static_cast<uint32_t>(tick) & 1u];
    return static_cast<uint32_t>(std::clamp<int32_t>(n, 0, static_cast<int32_t>(kSpawnRequestsPerList)));
}

bool ProjectileSystem::queue_spawn(int frame, float x, float y, float dx, float dy, float shot_lane, int owned,
                                   int owner, int herd) {
    const uint32_t parity = static_cast<uint32_t>(frame) & 1u;
    const int32_t index = spawn->request_count[parity];
    if (index >= static_cast<int32_t>(kSpawnRequestsPerList)) return false;
    SpawnRequest& request = spawn->requests[parity][index];
    request.x = x;
    request.y = y;
    request.launch_x = dx;
    request.launch_y = dy;
    request.shot = shot_lane;
    request.owner = static_cast<float>(static_cast<int64_t>(herd) * 8 + 1);
    // The index keeps requests of one frame apart: frame 10, index 3 gives 73.
    request.seed = static_cast<float>(static_cast<int64_t>(frame) * 7 + index);
    // With owned 0 or 1, the lowest bit holds it and the rest the owner: owner 5, owned 1 gives
    // 11.
    request.shooter = static_cast<float>(owned + 2 * static_cast<int64_t>(owner));
    spawn->request_count[parity] = index + 1;
    return true;
}

bool ProjectileSystem::queue_owned_spawn(int frame, float x, float y, float dx, float dy, int row, int team, int owner,
                                         int herd, bool flag, int linked_entity) {
    if (!queue_spawn(frame, x, y, dx, dy, static_cast<float>(row), 1, owner, herd)) return false;
    const uint32_t parity = static_cast<uint32_t>(frame) & 1u;
    // The request just queued is the last in its list, so its owner and seed can be replaced in
    // place.
    SpawnRequest& request = spawn->requests[parity][spawn->request_count[parity] - 1];
    // Without the flag, herd 3 and team 1 give 3 * 8 + 4 + 1 = 29. Unsigned arithmetic lets a
    // negative herd wrap.
    const uint32_t code =
        ((static_cast<uint32_t>(flag) << 27) + static_cast<uint32_t>(herd)) * 8u + 4u + static_cast<uint32_t>(team);
    request.owner = static_cast<float>(static_cast<int32_t>(code));
    // The negative sign sets a linked entity's id apart from an ordinary seed, which is not
    // negative for frames from 0 up.
    if (linked_entity > 0) request.seed = -static_cast<float>(linked_entity);
    return true;
}

bool ProjectileSystem::spawn_shot(ProjectileKinds& kinds, const Shot& shot, float x, float y, float dx, float dy,
                                  int frame, int owner, int herd) {
    if (shot.projectiles.empty()) return false;
    // The row is taken before the request is queued, so a full request list still uses it up and
    // returns false.
    const int row = allocate_shot(kinds, shot, 1.0);
    return queue_spawn(frame, x, y, dx, dy, static_cast<float>(row), 1, owner, herd);
}

void ProjectileSystem::spawn_effect_anim(const EffectAnim& anim, float x, float y, int frame) {
    const int k = types_->intern_effect_anim(anim);
    // Effects share the shot lane as negative numbers; the added 1 keeps effect 0, stored as -1,
    // distinct from shot row 0. With a full list the effect is dropped silently.
    if (k >= 0) queue_spawn(frame, x, y, 0, 0, static_cast<float>(-(k + 1)), 0, 0, 0);
}

}  // namespace kr

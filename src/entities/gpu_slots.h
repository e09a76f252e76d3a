#pragma once
// The engine state that the slot behaviours reach: the host copy of the GPU
// entity table and the tables kept beside it, the upload queue and the entity
// world. The engine core owns all of it and fills this once at start-up; the
// service members it has not got yet stay empty and give their defaults.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "entities/entity_state.h"
#include "gpu/ctrl_record.h"
#include "gpu/entity_table.h"
#include "gpu/gpu_write.h"

namespace kr {

class GpuEntityTable;
class EntityRuntime;

// A single-projectile shot row of a creature's ranged attack, with what its
// record needs of the projectile kind: the kind's type index goes into rg.x,
// which the kernels' creature attacks report back to the host.
struct RangedShot {
    int row = -1;       // -1: no row left
    float speed = 0;    // mean of the kind's speed range, per tick
    float gravity = 0;  // per tick squared
    int type = -1;      // the kind's projectile type, -1 when the type table had no room
};

struct GpuSlots {
    std::span<EntityState, kEntitySlots> ents;  // host copy: the mapped entRead, read and written in place
    uint32_t& live_slots;                       // slots in use
    GpuWriteContext& upload;                    // its context holds the ents buffer
    GpuEntityTable& table;
    std::vector<int>& slot_entities;                  // entity id per slot, kEntitySlots entries
    std::array<std::vector<uint8_t>, 2>& kill_marks;  // per-slot marks, kEntitySlots entries each
    std::vector<float>& slot_hp;                      // a creature's hit points last seen, per slot
    const int& attacker;                              // low 12 bits attacker index + 1; 0 none
    const int& frame;                                 // the tick number
    std::span<float, kCtrlWords> ctrl;                // the mapped control block
    EntityRuntime& world;

    // Services of other subsystems; the core leaves out those it has not got.
    // Blood and leaks of a hit: (slot, damage, x, y, dir x, dir y, bleed, count scale, speed scale). Empty: none.
    std::function<void(int, float, float, float, float, float, int, float, float)> bleed_on_damage = {};
    // The projectile entity file's one single-projectile shot row, the same for every creature and
    // every change to that file; none without a projectile kind.
    // Empty: ranged attacks keep the record's creature projectile index.
    std::function<std::optional<RangedShot>(const std::string& file)> new_ranged_shot = {};
    // Mirrors a field change of a projectile twin into its projectile; false when the entity is no twin.
    // Empty: no entity is a twin.
    std::function<bool(int entity, const std::string& component, const std::string& field)> sync_twin_field = {};
    // Re-images the entity's GPU sprites from its SpriteComponent. Empty: sprites stay as they are.
    std::function<void(int entity, bool)> refresh_entity_sprites = {};
    // Marks the slot's movement speeds stale so that the game effects capture them again. Empty: nothing kept.
    std::function<void(int slot)> reset_speed_state = {};
};

inline bool is_ent_slot(int slot) { return slot >= 0 && slot < int(kEntitySlots); }

// Walkers, flyers and the player.
inline bool is_creature(const EntityState& e) {
    return e.st.x >= int32_t(EntityKind::walker) && e.st.x <= int32_t(EntityKind::player);
}

// Queues the bytes [offset, offset + len) of the slot's host record for upload.
void upload_host_ent(GpuSlots& s, int slot, size_t offset, size_t len);

}  // namespace kr

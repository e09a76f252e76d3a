#pragma once
// What a projectile twin does where it dies: a MaterialInventoryComponent
// with on_death_spill throws its contents out as particles, a projectile
// LightningComponent strikes from its cast point, and a
// TeleportProjectileComponent moves the shooter to a free spot nearby.
// Main thread only, inside the kill of the twin's entity.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "spells/effect_generators.h"

namespace kr {

class EntityRuntime;
class MaterialTable;
struct EntityState;
struct ProjectileTwin;

// Records the spill writes into the effect-particle ring in one frame at most.
inline constexpr uint32_t kSpillRecordsPerFrame = 16384;
// A larger min_distance_from_wall counts as this.
inline constexpr double kTeleportMaxWallDistance = 256.0;

// Process-wide state of the death effects.
struct TwinDeathState {
    EffectLcg spill{1489};       // the spill's own generator
    uint32_t spill_counter = 0;  // spill records written; the ring slot follows from it
    int spill_frame = -1;        // the frame spill_in_frame counts for
    uint32_t spill_in_frame = 0;
    std::vector<uint8_t> blocks;  // per material: blocks a teleport spot; rebuilt when the count changes
};

// The process's state.
TwinDeathState& twin_death_state();

struct TwinDeathWorld {
    EntityRuntime* world = nullptr;
    TwinDeathState* state = nullptr;
    int frame = 0;
    const MaterialTable* materials = nullptr;
    // Bytes into the fxState buffer at an offset, through the upload queue.
    std::function<void(uint64_t offset, const void* bytes, uint64_t length)> write_fx_state = {};
    // The loaded cell window: 1024 x 576 cell words from this world cell on; null before the first read-back.
    const uint32_t* cells = nullptr;
    int window_x = 0, window_y = 0;
    // GPU entity records: the count in use, the host copy and the writer of one record's bytes.
    uint32_t entity_slots = 0;
    std::span<EntityState> ents;
    std::function<void(uint32_t slot, uint64_t offset, const void* bytes, uint64_t length)> write_ent = {};
    // The player's controller takes a new position. Empty: none.
    std::function<void(double x, double y)> move_player = {};
    // A projectile lightning's bolt: its end point from a start towards (x, y), and its strike there.
    // Empty until the lightning effects exist: a projectile lightning then only records that it is done.
    std::function<void(double sx, double sy, double& x, double& y)> trace_lightning_path = {};
    std::function<void(int entity, double x, double y)> explode_twin_lightning = {};
    bool log = false;  // KR_SCRIPTLOG
};

// Spill, lightning, teleport, in that order, for the twin's entity dying at (x, y).
void twin_death_effects(const TwinDeathWorld& w, const ProjectileTwin& twin, double x, double y);

// The three parts on their own (twin_death_effects calls them in order).
void spill_material_inventories(const TwinDeathWorld& w, int entity, double x, double y);
void strike_projectile_lightning(const TwinDeathWorld& w, int entity, double x, double y);
void teleport_shooter(const TwinDeathWorld& w, int entity, double x, double y);

}  // namespace kr

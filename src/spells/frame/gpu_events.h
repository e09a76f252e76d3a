#pragma once
// The walk of the events the kernels left in fxXev last frame (and those other
// steps queued): hits and their effects, blasts, spawns, creature attacks,
// bounce effects, critical hits, pushes on rigid bodies and the CPU twins of GPU
// projectiles, turned into calls on the entity world, the projectile system,
// the rigid bodies and the audio client. The count word is 0 afterwards.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gpu/projectile_events.h"
#include "gpu/projectile_table.h"
#include "spells/frame/gpu_event_state.h"
#include "spells/projectile_twin.h"

namespace kr {

class AudioClient;
class EntityRuntime;
class ProjectileKinds;
class ProjectileSystem;
struct EntityRecord;
struct GpuSlots;
struct GpuWriteContext;
struct ProjectileKind;

// A rigid body's velocity as the physics system holds it.
struct BodyMotion {
    float vx = 0, vy = 0, angular = 0;
};

// The rigid bodies the events push. Empty members: nothing is pushed.
struct EventBodyServices {
    // The records of the rigid-body table owned by the GPU slot and not freed, in table order.
    std::function<std::vector<int>(int slot)> live_bodies_of_slot = {};
    // The physics body of a record, none when it has no body.
    std::function<std::optional<BodyMotion>(int body)> body_state = {};
    std::function<void(int body, float vx, float vy, float angular)> set_velocity = {};
    std::function<void(int body, float x, float y, float ix, float iy)> apply_impulse_at = {};
    // Queued for the next physics step.
    std::function<void(float x, float y, float radius, float f1, float f2)> add_explosion = {};
    std::function<void(float x, float y, float radius, float strength)> radial_impulse = {};
    // An explosion into the cells and the bodies' pixels.
    std::function<void(float x, float y, float radius, float durability, float energy, float stains)> body_blast = {};
};

// The music state's memory of large blasts near the player. Empty: not kept.
struct EventMusicServices {
    std::function<float()> largest_blast_radius = {};
    // Takes the radius as the largest blast and the frame as both last-large-blast marks.
    std::function<void(float radius, int frame)> take_large_blast = {};
};

// What a projectile entity's scripts made of a creature's shot.
struct ScriptShotResult {
    bool removed = false;
    std::string kind_key;  // a compiled kind's key, empty for none
};

// The CPU twins of GPU projectiles. Empty members: no twin is made, synced or run.
struct EventTwinServices {
    std::function<int(const ProjectileKind& kind, float x, float y)> spawn_kind_entity = {};  // 0 on failure
    std::function<void(int twin, const FProj& projectile)> sync_twin_from_gpu = {};
    std::function<std::string(int twin)> twin_signature = {};
    std::function<void(ProjectileTwin& twin, const EntityRecord& record)> update_effect_components = {};
    // (shooter entity, entity file, x, y, velocity per second x, y).
    std::function<ScriptShotResult(int shooter, const std::string& file, float x, float y, float vx, float vy)>
        run_script_shot = {};
};

struct GpuEventLogs {
    bool twins = false;       // KR_TWINLOG
    bool scripts = false;     // KR_SCRIPTLOG
    bool collisions = false;  // KR_COLLDBG
};

struct GpuEventServices {
    EntityRuntime* world = nullptr;
    GpuSlots* slots = nullptr;  // host copy of the entity records, their entities and uploads
    // Gives a new twin that is damageable a GPU entity slot of its own: (twin, projectile slot). Empty: none.
    std::function<void(int twin, int link)> give_damageable_slot = {};
    ProjectileSystem* projectiles = nullptr;
    ProjectileKinds* kinds = nullptr;
    TwinList* twins = nullptr;  // the CPU twins the twin events add to and end; null: none are kept
    AudioClient* audio = nullptr;
    std::span<FProj> projectile_slots;  // host copy of the GPU projectiles (fprojRead); empty: none
    GpuWriteContext* upload = nullptr;  // single lanes of fxState and of entity records
    float* ctrl = nullptr;              // the mapped control block
    int tick = 0;
    uint32_t slot_count = 0;  // GPU entity slots in use
    bool gpu_lua = false;     // the GPU Lua program runs scripted projectiles
    GpuEventLogs logs;
    EventBodyServices bodies;
    EventMusicServices music;
    EventTwinServices twin_ops;
};

// Appends the queued host events while the count is below 512, empties the
// queue and this frame's twins by shooter, walks the first 512 records, links
// the arcs of shooters with several twins, sets the count to 0 and forgets
// explosions more than 4 ticks old.
void run_gpu_events(GpuEventState& state, ProjectileEvents& events, const GpuEventServices& services);

// The heading of a twin's velocity in [0, 2 pi): atan2 of "mVelocity.y" and "mVelocity.x" of its last
// VelocityComponent, disabled ones included; 0 without one.
double velocity_heading(EntityRuntime& world, int entity);

}  // namespace kr

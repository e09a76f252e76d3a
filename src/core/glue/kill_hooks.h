#pragma once
// What a kill in the entity world sets going, in order: a projectile twin's
// GPU projectile is marked killed, the entity's sounds are released, its GPU
// slot is freed with the kill marks (the slot hooks' own kill callback), and
// its death explosions are queued. Built around the runtime's kill callback
// that attach_entity_slot_hooks installed, so it runs after that.
#include <functional>
#include <vector>

namespace kr {

class EntityRuntime;
struct RuntimeCallbacks;
struct ProjectileTwin;
struct TwinList;
struct SimulationFrame;
struct MappedBuffers;
struct GpuWriteContext;
struct GpuBuffer;

// Where a twin's projectile is looked up and marked: the projectile read-back and the projectile state buffer.
struct TwinKillTargets {
    const TwinList& twins;
    const SimulationFrame& sim;
    const MappedBuffers& mapped;
    GpuWriteContext& upload;
    GpuBuffer& fx_state;
};

// Services of other subsystems in the chain; an empty one is left out.
struct KillServices {
    // The death effects of a twin at its entity's last place.
    std::function<void(const ProjectileTwin& twin, double x, double y)> twin_death = {};
    std::function<void(int entity)> destroyed_audio = {};   // the entity's sounds released
    std::function<void(int entity)> death_explosions = {};  // its explosions that go off on death
    const int* quiet_entity = nullptr;  // an entity that dies without its sounds and death explosions; 0 none
};

void chain_kill_hooks(EntityRuntime& world, const TwinKillTargets& targets, const KillServices& services,
                      RuntimeCallbacks& callbacks);

}  // namespace kr

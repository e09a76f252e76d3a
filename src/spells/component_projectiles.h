#pragma once
// Projectiles that do not come from a wand: the explosions that dying
// entities queue, one-tick exploding projectiles made from a set of
// config_explosion fields, and projectile entities that scripts shoot, queued
// for the engine core. Main thread only.
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace kr {

class EntityRuntime;
class ProjectileKinds;
class ProjectileSystem;
struct EntityState;

// An ON_DEATH explosion of a dying entity, waiting for the tick to spawn it.
struct PendingDeathExplosion {
    std::map<std::string, std::string> fields;  // config_explosion fields without the prefix
    double x = 0, y = 0;                        // where the entity died
    int entity = 0;                             // the dying entity, the explosion's shooter
};

// A projectile entity a script shot (or a creature's shot request), served once per tick.
struct PendingShot {
    std::string file;  // the projectile entity's file
    int shooter = 0;
    double x = 0, y = 0;
    double target_x = 0, target_y = 0;
    bool send_message = false;
    int entity = 0;  // the projectile entity, 0 for none
};

// Kept by the engine core for the run.
struct ComponentProjectileQueues {
    std::vector<PendingDeathExplosion> death_explosions;
    std::vector<PendingShot> creature_shot_queue;
    // Explosion template key -> its single-projectile row, -1 kept when none was left.
    std::map<std::string, int> explosion_templates;
};

// What the spawner reaches; a missing kind cache or projectile system makes it do nothing.
struct ComponentProjectileWorld {
    EntityRuntime* world = nullptr;
    ProjectileKinds* kinds = nullptr;
    ProjectileSystem* system = nullptr;
    std::span<const EntityState> ents;                // host copy of the GPU entity records, for the herd
    std::map<std::string, int>* templates = nullptr;  // the explosion template cache
    int frame = 0;                                    // the tick the spawn is queued for
};

// Queues the entity's ON_DEATH ExplosionComponents (disabled ones too) while the entity still exists.
// The kill chain calls the previous kill callback before this.
void queue_death_explosions(EntityRuntime& world, std::vector<PendingDeathExplosion>& queue, int entity);

// The component's config_explosion fields, the prefix taken off, added to `out`.
void add_config_explosion_fields(const std::map<std::string, std::string>& component_fields,
                                 std::map<std::string, std::string>& out);

// "#boom" then "|name=value" for every field in map order.
std::string explosion_template_key(const std::map<std::string, std::string>& fields);

// A one-tick, motionless projectile at (x, y) that explodes with the fields, owned by the shooter (0: none).
void spawn_component_projectile(const ComponentProjectileWorld& w, const std::map<std::string, std::string>& fields,
                                double x, double y, int shooter);

// What shooting a projectile entity changes in the engine core.
struct ShotHookWorld {
    EntityRuntime* world = nullptr;
    bool kinds = false;                         // the projectile kind cache exists
    std::vector<PendingShot>* queue = nullptr;  // creature_shot_queue
    std::set<int>* newly_spawned = nullptr;     // spawned entities still to be checked for a ProjectileComponent
    // Removes the slot's rigid bodies, frees it and clears its entity word. Empty: the slot stays.
    std::function<void(int slot)> release_gpu_slot = {};
};

// The entity world's shoot_projectile: an entity with a ProjectileComponent becomes a pending shot and loses its
// GPU slot; any other entity stays as it is.
void shoot_projectile_hook(const ShotHookWorld& w, int shooter, double x, double y, double target_x, double target_y,
                           int entity, bool send_message);

}  // namespace kr

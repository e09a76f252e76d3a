// A projectile entity shot by a script: queued for the engine core, which
// turns it into a GPU projectile, and taken off the GPU entity table.
#include <vector>

#include "entities/entity_runtime.h"
#include "spells/component_projectiles.h"

namespace kr {

void shoot_projectile_hook(const ShotHookWorld& w, int shooter, double x, double y, double target_x, double target_y,
                           int entity, bool send_message) {
    if (!w.world || !w.kinds || !w.queue) return;
    EntityRecord* e = w.world->find_entity(entity);
    if (!e) return;
    std::vector<int> projectiles;
    w.world->get_components(projectiles, entity, "ProjectileComponent", "", true);
    if (projectiles.empty()) return;
    if (w.newly_spawned) w.newly_spawned->erase(entity);
    w.queue->push_back({e->filename, shooter, x, y, target_x, target_y, send_message, entity});
    if (e->gpu_slot >= 1) {
        if (w.release_gpu_slot) w.release_gpu_slot(e->gpu_slot);
        e->gpu_slot = -1;
    }
}

}  // namespace kr

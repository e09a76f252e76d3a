// The CPU twins kept in step with their GPU projectiles: each live twin takes
// its slot's position and state from last frame's read-back and runs its
// effect components; a twin whose projectile is gone runs them once more, is
// killed and leaves the list.
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"
#include "spells/frame/projectile_passes.h"
#include "spells/frame/projectile_state.h"

namespace kr {

namespace {

// The twin's GPU entity slot (above 0) follows its projectile.
void move_entity_slot(GpuSlots* slots, const EntityRecord& e, float x, float y) {
    if (!slots || e.gpu_slot <= 0 || uint32_t(e.gpu_slot) >= slots->live_slots || !is_ent_slot(e.gpu_slot)) return;
    EntityState& rec = slots->ents[size_t(e.gpu_slot)];
    rec.a.x = x;
    rec.a.y = y;
    upload_host_ent(*slots, e.gpu_slot, ent_offset::a, 8);
}

}  // namespace

void sync_projectile_twins(ProjectileState& p, EntityRuntime& world, GpuSlots* slots,
                           const std::function<void(bool components)>& enter_section) {
    const TwinServices& ts = p.twin_services;
    const auto run_effects = [&](ProjectileTwin& twin, const EntityRecord& e) {
        if (!p.twin_effects.update_effect_components) return;
        if (enter_section) enter_section(true);
        p.twin_effects.update_effect_components(twin, e);
        if (enter_section) enter_section(false);
    };
    bool changed = false;
    // Effect components may add twins: walk by position over the records as they are now.
    for (size_t i = 0; i < p.twins.records.size(); ++i) {
        const int entity = p.twins.records[i].entity;
        EntityRecord* e = world.find_entity(entity);
        const FProj* r = ts.slot(p.twins.records[i].slot);
        if (e && e->alive && r && uint32_t(r->d.w) == p.twins.records[i].serial) {
            e->x = r->a.x;
            e->y = r->a.y;
            move_entity_slot(slots, *e, r->a.x, r->a.y);
            sync_twin_from_gpu(ts, entity, *r, &p.twins.records[i]);
            run_effects(p.twins.records[i], *e);
            continue;
        }
        if (e && e->alive) {
            run_effects(p.twins.records[i], *e);
            world.kill_entity(entity);
        }
        p.twins.records[i].finished = true;
        changed = true;
    }
    if (changed) p.twins.remove_finished();
}

}  // namespace kr

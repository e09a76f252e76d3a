// The scripted phase of the per-tick update, for the entities inside the update
// area: scheduled LuaComponent runs and collision triggers in component order,
// then the coroutine wake-ups.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "entities/entity_runtime.h"
#include "entities/runtime_routines.h"
#include "entities/update_profile.h"

namespace kr {

// The area reaches the half sizes to both sides, edges included: with centre 100 and half width
// 50, x = 150 is inside.
bool EntityRuntime::in_update_area(const EntityRecord& e) const {
    return std::abs(e.x - update_area_x) <= update_area_half_width &&
           std::abs(e.y - update_area_y) <= update_area_half_height;
}

void EntityRuntime::run_scripted_phase() {
    auto start = std::chrono::steady_clock::now();
    // The ids are gathered before anything runs, because scripts may create or kill entities and
    // so change the map.
    std::vector<int> near;
    for (const auto& [id, e] : entities)
        if (e.alive && in_update_area(e)) near.push_back(id);

    std::vector<int> list;
    std::vector<int> triggers;
    std::vector<std::string> hit_scripts;
    for (int entity : near) {
        const EntityRecord* e = find_entity(entity);
        // A script of an earlier entity may have killed this one since the list was made.
        if (!e || !e->alive || (e->lua_component_count == 0 && e->collision_trigger_count == 0)) continue;
        const bool has_triggers = e->collision_trigger_count > 0;
        get_components(list, entity, "LuaComponent", "", true);
        get_components(triggers, entity, "CollisionTriggerComponent", "", true);
        // Both kinds are merged and sorted by id, so that scripts and triggers run in one common
        // order.
        list.insert(list.end(), triggers.begin(), triggers.end());
        std::sort(list.begin(), list.end());
        // The hit scripts are collected before the entity's components run, so each of its
        // triggers is handed the same list.
        hit_scripts.clear();
        if (has_triggers) {
            for (int id : list) {
                const ComponentRecord& c = components.at(id);
                if (c.type != "LuaComponent" || !c.enabled) continue;
                auto hit = c.fields.find("script_collision_trigger_hit");
                if (hit != c.fields.end() && !hit->second.empty()) hit_scripts.push_back(hit->second);
            }
        }
        for (int id : list) {
            // A component that ran earlier may have removed or disabled this one, so the ids are
            // checked again.
            const ComponentRecord* c = find_component(id);
            if (!c || !c->enabled) continue;
            const bool died = c->type == "LuaComponent" ? run_scheduled_script(entity, id)
                                                        : run_collision_trigger(entity, id, list, hit_scripts);
            // Once the entity has died, its remaining components are skipped.
            if (died) break;
        }
    }
    add_profile_time(start, kProfileScheduledScripts);
    // Coroutines wake after all component scripts. The profile call before this line restarted the
    // clock, so their time is counted apart.
    wake_waiting_coroutines();
    add_profile_time(start, kProfileCoroutines);
    count_profiled_update(frame_counter);
}

}  // namespace kr

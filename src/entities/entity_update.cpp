// The per-tick update of the entity world: delayed loads, timeouts, the purge
// of dead entities, lifetimes, effects, children and plates, then the scripted
// phase near the camera.
#include <chrono>
#include <cstdlib>
#include <utility>

#include "entities/entity_runtime.h"
#include "entities/runtime_routines.h"
#include "entities/update_fields.h"
#include "entities/update_profile.h"

namespace kr {

namespace {
// A kill at frame 100 survives the purges at 101 and 102 and is erased at 103.
constexpr int kPurgeAfterFrames = 3;  // a killed entity stays findable for two more updates
}

void EntityRuntime::update() {
    auto start = std::chrono::steady_clock::now();
    fire_due_entity_loads();
    run_due_timeouts();
    purge_dead_entities();
    // The ids gathered by the next two calls are killed only after both have returned, outside
    // whatever loops they run.
    std::vector<int> doomed;
    count_down_lifetimes(doomed);
    end_finished_sprites(doomed);
    for (int id : doomed) kill_entity(id);
    count_down_game_effects();
    carry_children();
    check_pressure_plates();
    add_profile_time(start, kProfileUpkeep);
    if (update_area_set) run_scripted_phase();
}

void EntityRuntime::for_each_enabled_component(const std::string& type, const std::function<void(int, int)>& visit) {
    std::vector<int> ids;
    for (int entity : entities_with_component(type)) {
        get_components(ids, entity, type, "", false);
        for (int id : ids) visit(entity, id);
    }
}

void EntityRuntime::fire_due_entity_loads() {
    std::vector<std::pair<int, int>> due;
    for_each_enabled_component("LoadEntitiesComponent", [&](int entity, int id) {
        ComponentRecord& c = components.at(id);
        auto it = c.fields.find("mTimerTriggerFrame");
        if (it == c.fields.end() || it->second.empty()) return;
        const int t = std::atoi(it->second.c_str());
        // A negative frame means the timer is off; a frame already passed still fires.
        if (t < 0 || frame_counter < t) return;
        // The timer is switched off before anything loads, so it fires once. The loads wait for
        // the end of the walk, so that entities or components they add cannot disturb it.
        write_update_field(*this, c, "mTimerTriggerFrame", "-1");
        due.emplace_back(entity, id);
    });
    for (const auto& [entity, id] : due) fire_load_entities(entity, id, true);
}

void EntityRuntime::run_due_timeouts() {
    if (timeouts.empty()) return;
    std::vector<ScriptTimeout> due;
    std::vector<ScriptTimeout> waiting;
    // The waiting timeouts are put back before any script runs. One that a script adds joins that
    // new list and is looked at by the next update at the earliest, even when its frame has
    // already come.
    for (ScriptTimeout& t : timeouts) (t.due_frame <= frame_counter ? due : waiting).push_back(std::move(t));
    timeouts = std::move(waiting);
    for (const ScriptTimeout& t : due) run_script(t.entity, t.component, t.file, t.function, {});
}

void EntityRuntime::purge_dead_entities() {
    std::vector<int> dead;
    for (const auto& [id, e] : entities)
        if (!e.alive && e.death_frame >= 0 && frame_counter - e.death_frame >= kPurgeAfterFrames && id != player &&
            id != world_state)
            dead.push_back(id);
    // Erasing needs this second loop, because it would invalidate the iterator of the first.
    for (int id : dead) {
        EntityRecord* e = find_entity(id);
        if (!e) continue;
        // Walks a copy, so the entity's own list may change while its components go.
        for (int c : std::vector<int>(e->components)) destroy_component(c);
        unindex_tags(*e);
        entities.erase(id);
        shield_part_cache.erase(id);
    }
}

void EntityRuntime::carry_children() {
    for (auto& [id, e] : entities) {
        if (!e.alive || !e.follows_parent || e.parent == 0) continue;
        const EntityRecord* p = find_entity(e.parent);
        // A child whose parent is dead or gone stays where it was. Otherwise its own moves are
        // overwritten: a parent at x 100 and an offset of 5 give 105.
        if (!p || !p->alive) continue;
        e.x = p->x + e.offset_x;
        e.y = p->y + e.offset_y;
    }
}

}  // namespace kr

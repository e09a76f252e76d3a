// Collision triggers: an entity carrying the trigger's tag inside its box and
// radius fires the hit scripts; the trigger then kills its entity or removes
// itself, at once or after a countdown held in its field _timer.
#include <cstdlib>

#include "entities/entity_runtime.h"
#include "entities/update_fields.h"

namespace kr {

namespace {

struct TriggerFields {
    double width = 32, height = 32, radius = 32;
    std::string required_tag;
    int timer_for_destruction = 0;
    bool destroy = true;
    bool remove = false;
};

TriggerFields read_trigger(const FieldMap& f) {
    TriggerFields t;
    t.width = field_number_or(f, "width", 32);
    t.height = field_number_or(f, "height", 32);
    t.radius = field_number_or(f, "radius", 32);
    auto tag = f.find("required_tag");
    // An empty tag counts as a missing one, so both fall back to the same default.
    t.required_tag = tag == f.end() || tag->second.empty() ? "player_unit" : tag->second;
    t.timer_for_destruction = field_int_or(f, "timer_for_destruction", 0);
    t.destroy = field_flag_or(f, "destroy_this_entity_when_triggered", true);
    t.remove = field_flag_or(f, "remove_component_when_triggered", false);
    return t;
}

}  // namespace

// Returns true when the entity is no longer alive afterwards. The trigger id must exist, since
// at() throws otherwise. While _timer is above 0 the call only counts down and looks for no new
// hit. With timer_for_destruction 3, the hit stores 3, the next three calls store 2, 1 and 0, and
// the last of them runs the finish scripts and ends the trigger.
bool EntityRuntime::run_collision_trigger(int entity, int trigger, const std::vector<int>& list,
                                          const std::vector<std::string>& hit_scripts) {
    ComponentRecord& c = components.at(trigger);
    const TriggerFields t = read_trigger(c.fields);
    auto timer_field = c.fields.find("_timer");
    const int timer = timer_field == c.fields.end() ? 0 : std::atoi(timer_field->second.c_str());

    if (timer > 0) {
        write_update_field(*this, c, "_timer", std::to_string(timer - 1));
        if (timer != 1) return false;
        for (int id : list) {
            // Each script may kill the entity or remove components, so both are looked up again on
            // every round.
            if (!is_alive(entity)) break;
            ComponentRecord* lua_c = find_component(id);
            if (!lua_c || lua_c->type != "LuaComponent" || !lua_c->enabled) continue;
            auto script = lua_c->fields.find("script_collision_trigger_timer_finished");
            if (script == lua_c->fields.end() || script->second.empty()) continue;
            // A copy, because the script may change or remove the component that holds this text.
            const std::string file = script->second;
            run_script(entity, id, file, "collision_trigger_timer_finished", {});
        }
        if (is_alive(entity) && find_component(trigger)) finish_trigger(t.destroy, entity, t.remove, trigger);
        return !is_alive(entity);
    }

    const EntityRecord* e = find_entity(entity);
    const double x = e->x, y = e->y;
    const double r2 = t.radius * t.radius;
    int hit = 0;
    // Takes the first match in the container's order, not the nearest one. The scripts run only
    // after this loop, so they cannot disturb the iteration by adding or ending entities.
    for (const auto& [id, h] : entities) {
        if (!h.alive || id == entity || !h.tags.count(t.required_tag)) continue;
        const double dx = h.x - x, dy = h.y - y;
        // Width and height are full extents: 32 reaches 16 to each side. With the default sizes
        // the box corner lies about 22.6 away, inside the radius of 32, so the box alone decides.
        if (std::abs(dx) <= t.width * 0.5 && std::abs(dy) <= t.height * 0.5 && dx * dx + dy * dy <= r2) {
            hit = id;
            break;
        }
    }
    if (hit == 0) return false;
    for (const std::string& file : hit_scripts) run_script(entity, trigger, file, "collision_trigger", one_number(hit));
    // A hit script may have removed the trigger, which makes the earlier reference c unusable;
    // then there is nothing left to count down or finish.
    if (ComponentRecord* now = find_component(trigger)) {
        if (t.timer_for_destruction > 0)
            write_update_field(*this, *now, "_timer", std::to_string(t.timer_for_destruction));
        else
            finish_trigger(t.destroy, entity, t.remove, trigger);
    }
    return !is_alive(entity);  // a hit script or the trigger itself ended the entity
}

}  // namespace kr

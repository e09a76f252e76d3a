// Killing entities, removing components and detaching children.
#include <algorithm>
#include <cstdio>

#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"

namespace kr {

namespace {

// Takes the record non-const because reading a missing field through the map's brackets inserts it
// empty. The _removed_ran mark keeps a script that already ran from being due again.
bool removal_script_due(ComponentRecord& c) {
    return c.type == "LuaComponent" && c.fields["execute_on_removed"] == "1" && c.fields["_removed_ran"] != "1" &&
           !c.fields["script_source_file"].empty();
}

bool has_own_environment(ComponentRecord& c) {
    return c.type == "LuaComponent" && c.fields["vm_type"] == "ONE_PER_COMPONENT_INSTANCE";
}

}  // namespace

// Marks the entity dead but leaves its record and components in place. Removal scripts run first,
// while it still counts as alive; then come the script environments, the host's callback and the
// children that follow it. An unknown or dead id does nothing.
void EntityRuntime::kill_entity(int entity) {
    EntityRecord* e = find_entity(entity);
    if (!e || !e->alive) return;

    // The ids are gathered before any script runs, since a script may add or remove components and
    // so change the list being walked.
    std::vector<int> removal;
    for (int id : e->components) {
        ComponentRecord* c = find_component(id);
        if (c && removal_script_due(*c)) removal.push_back(id);
    }
    for (int id : removal) {
        ComponentRecord* c = find_component(id);
        if (!c) continue;
        // Set before the run, so that a kill or removal issued by the script itself does not find
        // it due again.
        c->fields["_removed_ran"] = "1";
        // Copied, because the script may destroy the component that owns the text.
        const std::string file = c->fields["script_source_file"];
        if (entity_switches().script_log) {
            const EntityRecord* now = find_entity(entity);
            std::printf("on removed: entity %d (parent %d) runs %s%c", entity, now ? now->parent : -1, file.c_str(),
                        '\n');
        }
        run_script(entity, id, file, "", {});
    }

    // Looked up again, as the pointer from the start may not outlive the scripts.
    e = find_entity(entity);
    if (!e || !e->alive) return;  // a removal script finished it already
    e->alive = false;
    e->death_frame = frame_counter;
    // Environments go only after the removal scripts have run in them. Component 12 owns the one
    // named "c12".
    for (int id : std::vector<int>(e->components)) {
        ComponentRecord* c = find_component(id);
        if (c && has_own_environment(*c) && lua) lua->drop_env("c" + std::to_string(id));
    }
    if (entity_switches().kill_trace) {
        ComponentRecord* running = find_component(updated_component);
        const std::string script = running ? running->fields["script_source_file"] : "-";
        e = find_entity(entity);
        std::fprintf(stderr, "kill %d (%s) while entity %d comp %d script %s\n", entity, e ? e->filename.c_str() : "",
                     updated_entity, updated_component, script.c_str());
    }
    if (callbacks.on_entity_killed) callbacks.on_entity_killed(entity);

    // Collected first, because the nested kills run scripts that can change the entity map. A
    // child that only names this parent without following it survives.
    std::vector<int> children;
    for (const auto& [id, c] : entities)
        if (c.alive && c.follows_parent && c.parent == entity) children.push_back(id);
    for (int child : children) kill_entity(child);
}

// The script runs while the component is still complete, then its environment is dropped, and
// destroy_component takes the record out last.
void EntityRuntime::remove_component(int component) {
    ComponentRecord* c = find_component(component);
    if (!c) return;
    if (removal_script_due(*c)) {
        c->fields["_removed_ran"] = "1";
        const int owner = c->entity;
        const std::string file = c->fields["script_source_file"];
        run_script(owner, component, file, "", {});
        c = find_component(component);
        if (!c) return;  // the script removed it
    }
    if (has_own_environment(*c) && lua) lua->drop_env("c" + std::to_string(component));
    destroy_component(component);
}

// Undoes what create_component entered: the value index, the type counts, the entity's lists and
// finally the record. The record must stay until the end because the steps before it read its type
// and fields.
void EntityRuntime::destroy_component(int component) {
    auto it = components.find(component);
    if (it == components.end()) return;
    ComponentRecord& c = it->second;
    const int owner = c.entity;
    // Tells the host to end the blink hiding, which would otherwise outlast the component that
    // drove it.
    if (c.type == "LifetimeComponent" && c.fields.count("_kr_blink_hidden") && is_alive(owner) &&
        callbacks.set_blink_hidden)
        callbacks.set_blink_hidden(owner, 0.0);
    it = components.find(component);  // the host may have called back into the runtime
    if (it == components.end()) return;
    ComponentRecord& rec = it->second;
    // Has to come while the fields are intact, since their text decides which keys are counted
    // down.
    index_field_value(rec, -1, {});

    if (auto t = type_index.find(rec.type); t != type_index.end()) {
        if (auto n = t->second.find(owner); n != t->second.end() && --n->second <= 0) t->second.erase(n);
        if (t->second.empty()) type_index.erase(t);
    }
    if (EntityRecord* e = find_entity(owner)) {
        renew_stamp(*e);
        auto list = e->components_by_type.find(rec.type);
        if (list != e->components_by_type.end()) {
            std::erase(list->second, component);
            // The cached counts mirror the list's length and are set before an empty list is
            // erased, which invalidates the iterator.
            if (rec.type == "LuaComponent") e->lua_component_count = int(list->second.size());
            if (rec.type == "CollisionTriggerComponent") e->collision_trigger_count = int(list->second.size());
            if (list->second.empty()) e->components_by_type.erase(list);
        }
        std::erase(e->components, component);
    }
    components.erase(component);
    lua_schedule_cache.erase(component);  // ids never return: the entry would only hold memory
}

// Clears both the link that get_children reads and the flag that kill_entity also needs, so the
// former parent's death no longer takes this entity along. Its position stays.
void EntityRuntime::remove_from_parent(int entity) {
    if (EntityRecord* e = find_entity(entity)) {
        e->parent = 0;
        e->follows_parent = false;
    }
}

}  // namespace kr

// Named script events of LuaComponents, and switching components on and off.
#include <cstdint>
#include <cstdio>

#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "lua/lua_switches.h"

namespace kr {

namespace {

// Shared by every runtime of the process; never repeats within a run.
uint32_t fresh_env_counter = 0;

// The handler text of an enabled LuaComponent, or null when it has none.
const std::string* handler_of(ComponentRecord* c, const std::string& field) {
    // The returned pointer leads into the component's own field map, so callers copy the text
    // before they run a script that could change it.
    if (!c || c->type != "LuaComponent" || !c->enabled) return nullptr;
    auto it = c->fields.find(field);
    return it == c->fields.end() || it->second.empty() ? nullptr : &it->second;
}

LVal number_arg(double x) {
    LVal v;
    v.type = 2;
    v.num_value = x;
    return v;
}

}  // namespace

// Runs the handlers of the entity first, then those of its direct children, and returns how many
// were started, failed ones included. The entity's own handlers are a snapshot, so one that an
// earlier handler switches off still gets its turn. The children's handlers are looked up just
// before each run, so there such a change counts.
int EntityRuntime::send_script_event(int entity, const std::string& field, const std::string& function,
                                     const std::vector<LVal>& args) {
    EntityRecord* e = find_entity(entity);
    if (!e || !e->alive) return 0;
    const std::vector<std::pair<int, std::string>> handlers = lua_handlers(*e, field);

    int count = 0;
    for (const auto& [id, file] : handlers) {
        if (!is_alive(entity)) break;  // a handler killed it
        run_script(entity, id, file, function, args);
        ++count;
    }
    for (int child : get_children(entity)) {
        EntityRecord* c = find_entity(child);
        // An earlier handler may have killed this child or given it another parent.
        if (!c || !c->alive || c->parent != entity) continue;
        // The loop walks a copy of the ids, because a script may add or remove components of the
        // child meanwhile.
        for (int id : std::vector<int>(c->components)) {
            const std::string* h = handler_of(find_component(id), field);
            if (!h) continue;
            const std::string file = *h;
            run_script(child, id, file, function, args);
            ++count;
        }
    }
    if (lua_switches().event_log) {
        // The entity is looked up again, since the handlers may have removed it and the first
        // pointer may be stale.
        const EntityRecord* now = find_entity(entity);
        std::printf("frame %d: %s -> entity %d (%s): %d script(s)%c", frame_counter, field.c_str(), entity,
                    now ? now->filename.c_str() : "", count, '\n');
    }
    return count;
}

// Collects ids and copied file names in component order, so the result stays usable while the
// scripts change the components it came from.
std::vector<std::pair<int, std::string>> EntityRuntime::lua_handlers(const EntityRecord& entity,
                                                                     const std::string& field) {
    std::vector<std::pair<int, std::string>> out;
    for (int id : entity.components)
        if (const std::string* h = handler_of(find_component(id), field)) out.emplace_back(id, *h);
    return out;
}

// Asks the entity first and then its direct children, stopping at the first match. A missing or
// dead entity gives false.
bool EntityRuntime::tree_has_script(int entity, const std::string& field) {
    EntityRecord* e = find_entity(entity);
    if (!e || !e->alive) return false;
    if (lua_tree_has_field(*e, field)) return true;
    for (int child : get_children(entity)) {
        EntityRecord* c = find_entity(child);
        if (c && c->alive && lua_tree_has_field(*c, field)) return true;
    }
    return false;
}

// Unlike lua_handlers, this counts disabled components too.
bool EntityRuntime::has_damage_received_script(int entity) {
    EntityRecord* e = find_entity(entity);
    if (!e) return false;
    for (int id : e->components) {
        ComponentRecord* c = find_component(id);
        // The [] lookup adds an empty entry when the field is absent; handler_of treats an empty
        // text like a missing one.
        if (c && c->type == "LuaComponent" && !c->fields["script_damage_received"].empty()) return true;
    }
    return false;
}

// Switches the component and, on a real change only, runs what follows from it: stamp, lifetime
// fields, the enabled_changed script, the callback, and last the script due on the first
// switch-on. Setting the state it already has stops early, so nothing runs twice.
void EntityRuntime::set_component_enabled(int component, bool enabled) {
    ComponentRecord* c = find_component(component);
    if (!c) return;
    const bool changed = c->enabled != enabled;
    c->enabled = enabled;
    if (!changed) return;
    // The owner is copied because the component may be gone by the time the later steps need it.
    const int owner = c->entity;
    if (EntityRecord* e = find_entity(owner)) renew_stamp(*e);
    if (c->type == "LifetimeComponent") {
        if (enabled)
            c->fields["_kr_born"] = std::to_string(frame_counter);
        else if (c->fields.count("_kr_blink_hidden") && callbacks.set_blink_hidden)
            callbacks.set_blink_hidden(owner, 0.0);
    }
    // The component is looked up again after each step that may run outside code, because that
    // code can remove it.
    c = find_component(component);
    if (c && c->type == "LuaComponent" && !c->fields["script_enabled_changed"].empty()) {
        const std::string file = c->fields["script_enabled_changed"];
        LVal flag;
        flag.type = 1;
        flag.bool_value = enabled;
        run_script(owner, component, file, "enabled_changed", {number_arg(owner), flag});
    }
    if (callbacks.on_component_enabled_changed) callbacks.on_component_enabled_changed(owner);

    c = find_component(component);
    if (!enabled || !c || c->type != "LuaComponent" || c->fields["execute_on_added"] == "0" ||
        c->fields["script_source_file"].empty() || c->fields["_added_ran"] == "1")
        return;
    // The mark is set before the run. A script that switches its own component off and on comes
    // back through here, and without the mark it would start itself again.
    c->fields["_added_ran"] = "1";
    if (entity_switches().script_log)
        std::printf("LuaComponent %d of entity %d switched on: %s (execute_on_added)%c", component, owner,
                    c->fields["script_source_file"].c_str(), '\n');
    run_added_script(owner, component);
}

// Reads the file and both flags before the run, since the script may remove its own component.
// With call_init_function the entity id is passed to "init"; otherwise just the top-level code
// runs. A failed run is still followed by the removal.
void EntityRuntime::run_added_script(int entity, int component) {
    ComponentRecord* c = find_component(component);
    if (!c) return;
    const std::string file = c->fields["script_source_file"];
    const bool remove_after = c->fields["remove_after_executed"] == "1";
    const bool call_init = c->fields["call_init_function"] == "1";
    if (call_init)
        run_script(entity, component, file, "init", {number_arg(entity)});
    else
        run_script(entity, component, file, "", {});
    if (remove_after) remove_component(component);
}

// The first letter tells the kinds apart: component 12 with its own environment gets "c12", a new
// one for every run gets "n1", then "n2", and the default is "f" plus the file, shared by all
// components that run it. An empty name means the global table. Each call for an "n" name uses up
// a number, so call it once per run.
std::string EntityRuntime::script_env_name(const ComponentRecord* component, int component_id,
                                           const std::string& file) {
    if (!component || component->type != "LuaComponent") return {};
    auto vm = component->fields.find("vm_type");
    if (vm != component->fields.end()) {
        if (vm->second == "ONE_PER_COMPONENT_INSTANCE") return "c" + std::to_string(component_id);
        if (vm->second == "CREATE_NEW_EVERY_EXECUTION") return "n" + std::to_string(++fresh_env_counter);
    }
    return "f" + file;
}

}  // namespace kr

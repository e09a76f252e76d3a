// The LuaComponent scripts that see an entity hit, die or have its rigid
// body changed, and the damage values carried between them and the entity.
#include <cstdio>

#include "entities/entity_runtime.h"
#include "entities/runtime_routines.h"
#include "entities/update_fields.h"

namespace kr {

namespace {

constexpr size_t kMaxAskedParents = 256;

LVal bool_arg(bool b) {
    LVal v;
    v.type = 1;
    v.bool_value = b;
    return v;
}

// Writes six decimals, so 0.5 becomes "0.500000". A number too long for the buffer is cut to 63
// characters instead of overrunning it.
std::string hp_text(double hp) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", hp);
    return buf;
}

}  // namespace

void EntityRuntime::run_physics_body_modified_scripts(int entity, bool flag) {
    const EntityRecord* e = find_entity(entity);
    if (!e) return;
    for (const auto& [component, file] : lua_handlers(*e, "script_physics_body_modified"))
        run_script(entity, component, file, "physics_body_modified", {bool_arg(flag)});
}

void EntityRuntime::run_death_scripts(int entity, int code, int responsible) {
    const EntityRecord* e = find_entity(entity);
    if (!e) return;
    for (const auto& [component, file] : lua_handlers(*e, "script_death"))
        run_script(entity, component, file, "death",
                   {LVal::number(code), LVal::string(std::string()), LVal::number(responsible), bool_arg(true)});
}

// Hit points are written twice around the scripts. For a hit that takes 4 down to 3, the handlers
// run with hp at 4, and 3 is stored once they have finished. Without handlers, nothing is written
// here.
void EntityRuntime::run_damage_received_scripts(int entity, double damage, const std::string& message, int responsible,
                                                bool fatal, double hp_before, double hp_after, int projectile_entity) {
    const EntityRecord* e = find_entity(entity);
    if (!e) return;
    const auto handlers = lua_handlers(*e, "script_damage_received");
    if (handlers.empty()) return;
    // The scripts see the hit points from before the hit.
    const std::vector<int> models = get_components(entity, "DamageModelComponent", "", true);
    if (!models.empty()) write_update_field(*this, components.at(models.front()), "hp", hp_text(hp_before));
    for (const auto& [component, file] : handlers)
        run_script(entity, component, file, "damage_received",
                   {LVal::number(damage), LVal::string(std::string(message)), LVal::number(responsible),
                    bool_arg(fatal), LVal::number(projectile_entity)});
    if (!is_alive(entity)) return;  // a killed entity keeps what its scripts left
    // Looked up afresh because the scripts may have changed the entity or its components since the
    // first lookup.
    e = find_entity(entity);
    auto of_type = e->components_by_type.find("DamageModelComponent");
    if (of_type == e->components_by_type.end()) return;
    for (int id : of_type->second)
        if (ComponentRecord* c = find_component(id)) {
            // This overwrites any hp the scripts stored in this component. Only the first
            // component still found is written.
            write_update_field(*this, *c, "hp", hp_text(hp_after));
            return;
        }
}

// Handlers form a chain in which each gets the damage and extra value left by the one before. If
// damage starts at 10 and the first returns 5, the second is called with 5, and the last result is
// returned.
double EntityRuntime::run_damage_about_to_be_received(int entity, double damage, double x, double y, int responsible,
                                                      int& extra) {
    static const std::string kField = "script_damage_about_to_be_received";
    // The entity and its descendants, breadth first; only the first 256 have their children asked.
    std::vector<int> asked{entity};
    // The list grows while it is walked, so it is addressed by index; appending may move the
    // elements and would invalidate iterators.
    for (size_t at = 0; at < asked.size() && at < kMaxAskedParents; ++at)
        for (int child : get_children(asked[at])) asked.push_back(child);

    for (int target : asked) {
        const EntityRecord* e = find_entity(target);
        // A dead entity is skipped, but its descendants are already in the list and still get
        // their turn.
        if (!e || !e->alive) continue;
        for (const auto& [component, file] : lua_handlers(*e, kField)) {
            // Saved for each handler, so a call made while another script is running gives that
            // script its own entity and component back.
            const int saved_entity = updated_entity;
            const int saved_component = updated_component;
            updated_entity = target;
            updated_component = component;
            std::vector<double> results(2, 0.0);
            std::string error;
            bool ok = false;
            if (!lua) {
                error = "no Lua host";
            } else {
                // The file has to run first because it defines the function; if it fails, the call
                // is skipped and its error is the one reported.
                ok = lua->run_file(file, error) &&
                     lua->call_function_numbers("damage_about_to_be_received",
                                                {LVal::number(damage), LVal::number(x), LVal::number(y),
                                                 LVal::number(responsible), LVal::number(extra)},
                                                2, results, error);
            }
            updated_entity = saved_entity;
            updated_component = saved_component;
            if (!ok) {
                // A failed handler counts as returning 0 and 0, which discards partial results.
                // Handlers after it then start from zero damage.
                results.assign(2, 0.0);
                if (script_errors.size() < kMaxScriptErrors)
                    script_errors.push_back(file + ": " + error.substr(0, kErrorTextBytes));
            }
            damage = results[0];
            extra = truncate_to_int(results[1]);
        }
    }
    return damage;
}

}  // namespace kr

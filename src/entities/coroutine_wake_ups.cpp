// Coroutine wake-ups: every script environment of a LuaComponent with
// enable_coroutines "1" near the camera that defines wake_up_waiting_threads
// itself gets one call per update.
#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "entities/update_fields.h"

namespace kr {

namespace {
constexpr size_t kWakeErrorBytes = 300;
constexpr size_t kWakePrintBytes = 400;
}  // namespace

void EntityRuntime::wake_waiting_coroutines() {
    if (!lua) return;
    // The loop points these at each woken component and lua's environment name at its script, so
    // all three are put back after the loop.
    const int saved_entity = updated_entity;
    const int saved_component = updated_component;
    const std::string saved_env = lua->env_name();

    std::vector<std::pair<int, int>> pairs;  // (component, entity)
    std::vector<int> ids;
    for (int entity : entities_with_field_value("LuaComponent", "enable_coroutines", "1")) {
        const EntityRecord* e = find_entity(entity);
        if (!in_update_area(*e)) continue;
        get_components(ids, entity, "LuaComponent", "", true);
        for (int id : ids) {
            // The query answers per entity, and one entity may hold several LuaComponents, so each
            // component's own flag is tested.
            auto flag = components.at(id).fields.find("enable_coroutines");
            if (flag != components.at(id).fields.end() && flag->second == "1") pairs.emplace_back(id, entity);
        }
    }
    // Sorting by component id fixes the call order and lets the lowest id stand for an environment
    // that several components share.
    std::sort(pairs.begin(), pairs.end());

    std::set<std::string> woken;
    for (const auto& [id, entity] : pairs) {
        ComponentRecord* c = find_component(id);
        // A script called earlier in this loop may have killed the entity or removed the
        // component, so both are checked again.
        if (!c || !is_alive(entity)) continue;
        const std::string name = script_env_name(c, id, c->fields["script_source_file"]);
        // The insert comes last, so only names that pass the first two tests are recorded, and
        // each is tried once even if it lacks the function.
        if (name.empty() || name[0] == 'n' || !woken.insert(name).second) continue;
        lua->env_name() = name;
        if (!lua->has_function("wake_up_waiting_threads", true)) continue;
        updated_entity = entity;
        updated_component = id;
        std::string error;
        if (lua->call_function("wake_up_waiting_threads", one_number(1), error)) continue;
        // The stored list is capped, but printing is not tied to that cap: with a full list,
        // errors still reach stderr when the switch is on.
        if (script_errors.size() < kMaxScriptErrors)
            script_errors.push_back("wake_up_waiting_threads: " + error.substr(0, kWakeErrorBytes));
        if (!error.empty() && entity_switches().lua_errors)
            std::fprintf(stderr, "lua error: wake_up_waiting_threads (%s): %s%c", name.c_str(),
                         error.substr(0, kWakePrintBytes).c_str(), '\n');
    }

    lua->env_name() = saved_env;
    updated_entity = saved_entity;
    updated_component = saved_component;
}

}  // namespace kr

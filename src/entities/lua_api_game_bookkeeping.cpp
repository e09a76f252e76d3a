// The game family's bookkeeping: delayed script calls (SetTimeOut), kill
// statistics (StatsLogPlayerKill, StatsBiomeReset) and the removal of
// materials from material inventories.
#include <algorithm>
#include <climits>
#include <cmath>

#include <lua.hpp>

#include "entities/entity_api_tables.h"
#include "entities/entity_runtime.h"
#include "entities/host_runtime.h"
#include "entities/material_inventory.h"
#include "lua/api_args.h"
#include "lua/lua_host.h"
#include "lua/stats_api.h"

namespace kr {

namespace {

constexpr const char* kCountsField = "count_per_material_type";

// The frame a timeout of the given seconds runs in: the nearest whole number
// of frames at 60 per second later, at least the next frame. A NaN or
// infinite delay runs on the next frame; a due frame beyond the frame
// counter's range becomes its last.
int timeout_due_frame(double seconds, int frame) {
    double frames = std::round(seconds * 60.0);
    if (!std::isfinite(frames) || frames < 2) frames = 1;
    return int(std::min(double(frame) + frames, double(INT_MAX)));
}

int api_SetTimeOut(LuaHost* host, lua_State* L) {
    EntityRuntime* rt = runtime_of(host);
    if (!rt) return 0;
    const int due = timeout_due_frame(lua_number_arg_or(L, 1, 0.0), rt->frame_number());
    rt->timeouts.push_back({due, rt->updated_entity_id(), rt->updated_component_id(),
                            lua_string_arg_or(L, 2, std::string()), lua_string_arg_or(L, 3, std::string())});
    return 0;
}

int api_StatsLogPlayerKill(LuaHost* host, lua_State* L) {
    if (lua_gettop(L) == 0) {
        host->run_stats["enemies_killed"] += 1;
        return 0;
    }
    EntityRuntime* rt = runtime_of(host);
    if (!rt) return 0;
    const int id = lua_int_arg_or(L, 1, 0);
    const EntityRecord* entity = rt->find_entity(id);
    if (!entity || rt->get_components(id, "GameStatsComponent", std::string(), true).empty()) return 0;
    host->run_stats["enemies_killed"] += 1;
    if (!host->run_state.flags.count("no_progress_flags_animal"))
        host->run_stats["kill_" + (entity->name.empty() ? entity->filename : entity->name)] += 1;
    return 0;
}

std::string field_text(EntityRuntime& rt, int component, const std::string& field) {
    const ComponentRecord* c = rt.find_component(component);
    if (!c) return std::string();
    auto it = c->fields.find(field);
    return it == c->fields.end() ? std::string() : it->second;
}

// Drops the material's pieces ("name=...") from the base field, and its
// entries from the amounts list the engine reads, which is rewritten only
// when it held them.
void remove_named_material(EntityRuntime& rt, int component, const std::string& material) {
    const std::string prefix = material + "=";
    std::string kept;
    for (const std::string& piece : split_string(field_text(rt, component, kCountsField), ',')) {
        if (piece.starts_with(prefix)) continue;
        if (!kept.empty()) kept += ',';
        kept += piece;
    }
    rt.set_component_value(component, kCountsField, LVal::string(std::move(kept)));
    MaterialCounts counts = read_material_counts(rt, component);
    if (std::erase_if(counts, [&](const MaterialCount& c) { return c.material == material; }) > 0)
        write_material_counts(rt, component, std::move(counts));
}

// Empties the base field and sets every sub-field the component holds to "0".
void remove_all_materials(EntityRuntime& rt, int component) {
    std::vector<std::string> held;
    if (const ComponentRecord* c = rt.find_component(component))
        for (const auto& [name, text] : c->fields)
            if (name.size() > std::string_view(kCountsField).size() && name.starts_with(kCountsField))
                held.push_back(name);
    for (const std::string& name : held) rt.set_component_value(component, name, LVal::string("0"));
    rt.set_component_value(component, kCountsField, LVal::string(std::string()));
}

int api_RemoveMaterialInventoryMaterial(LuaHost* host, lua_State* L) {
    EntityRuntime* rt = runtime_of(host);
    if (!rt) return 0;
    const std::string material = lua_string_arg_or(L, 2, std::string());
    const int entity = lua_int_arg_or(L, 1, 0);
    for (int component : rt->get_components(entity, "MaterialInventoryComponent", std::string(), true)) {
        if (material.empty())
            remove_all_materials(*rt, component);
        else
            remove_named_material(*rt, component, material);
    }
    return 0;
}

}  // namespace

std::span<const ApiBinding> game_bookkeeping_api() {
    static constexpr ApiBinding kBindings[] = {
        {"RemoveMaterialInventoryMaterial", api_RemoveMaterialInventoryMaterial},
        {"SetTimeOut", api_SetTimeOut},
        {"StatsBiomeReset", api_StatsResetBiome},
        {"StatsLogPlayerKill", api_StatsLogPlayerKill},
    };
    return kBindings;
}

}  // namespace kr

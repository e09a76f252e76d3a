// Where the behaviour of a projectile template runs: on the GPU alone, in the
// GPU Lua program, or on a CPU twin entity.
#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "spells/projectile_kinds.h"
#include "spells/template_attrs.h"

namespace kr {

namespace {

bool is_one_of(const std::string& type, std::initializer_list<std::string_view> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

int count_of(const EntityDef& def, const char* type) { return int(def.components_of_type(type).size()); }

// A script_ attribute with empty text does not count as a script.
bool has_script_attribute(const ComponentDef& lua) {
    return std::any_of(lua.attrs.begin(), lua.attrs.end(),
                       [](const auto& attr) { return attr.first.starts_with("script_") && !attr.second.empty(); });
}

}  // namespace

// All tests have to pass, so a template that differs in component types, counts or script settings
// is rejected. Sprites, emitters, audio, lights and variable storage may appear any number of
// times, but child entities may not.
bool template_runs_gpu_lua(const EntityDef& def) {
    if (!def.children.empty()) return false;
    for (const ComponentDef& c : def.components)
        if (!is_one_of(c.type,
                       {"LuaComponent", "ProjectileComponent", "VelocityComponent", "SpriteComponent",
                        "ParticleEmitterComponent", "AudioComponent", "LightComponent", "VariableStorageComponent"}))
            return false;
    if (count_of(def, "LuaComponent") != 1 || count_of(def, "ProjectileComponent") != 1 ||
        count_of(def, "VelocityComponent") != 1)
        return false;
    // The counts checked above guarantee that first_component finds each of these, so the
    // dereference holds.
    for (const char* type : {"LuaComponent", "ProjectileComponent", "VelocityComponent"})
        if (!template_enabled(*def.first_component(type))) return false;
    // Values are compared as text: an absent interval reads as "1" and fails, and only "2" passes.
    const ComponentDef& lua = *def.first_component("LuaComponent");
    if (component_def_value(lua, "script_source_file", "") != "data/scripts/projectiles/grenade_anti_gravity.lua" ||
        component_def_value(lua, "execute_every_n_frame", "1") != "2")
        return false;
    // An absent setting reads as "0" and passes, while other text, even "false", rejects the
    // template.
    for (const char* key : {"execute_on_added", "execute_on_removed", "execute_times", "remove_after_executed",
                            "enable_coroutines", "call_init_function"})
        if (component_def_value(lua, key, "0") != "0") return false;
    // The source file is the one script_ attribute allowed to hold text; another script hook
    // rejects the template.
    return std::all_of(lua.attrs.begin(), lua.attrs.end(), [](const auto& attr) {
        return !attr.first.starts_with("script_") || attr.first == "script_source_file" || attr.second.empty();
    });
}

// The listed component types ask for a twin whatever runs_gpu_lua says. After them, a template the
// GPU Lua program runs needs none; otherwise one LuaComponent with a non-empty script_ attribute
// is enough. Child entities are not looked at.
bool template_needs_cpu_twin(const EntityDef& def, bool runs_gpu_lua) {
    for (const ComponentDef& c : def.components)
        if (is_one_of(c.type, {"DamageModelComponent", "CellEaterComponent", "MagicConvertMaterialComponent",
                               "GameAreaEffectComponent", "AreaDamageComponent", "LightningComponent",
                               "LaserEmitterComponent", "MaterialSeaSpawnerComponent", "TeleportProjectileComponent",
                               "EnergyShieldComponent", "ExplosionComponent", "LooseGroundComponent", "ArcComponent",
                               "BlackHoleComponent", "MaterialSuckerComponent"}))
            return true;
    if (runs_gpu_lua) return false;
    for (const ComponentDef* lua : def.components_of_type("LuaComponent"))
        if (has_script_attribute(*lua)) return true;
    return false;
}

// An entity without components passes, as all_of holds on an empty list.
bool extra_entity_is_gpu_only(const EntityDef& def) {
    if (!def.children.empty()) return false;
    return std::all_of(def.components.begin(), def.components.end(), [](const ComponentDef& c) {
        return is_one_of(c.type, {"HomingComponent", "ParticleEmitterComponent", "LightComponent", "HitEffectComponent",
                                  "VariableStorageComponent"});
    });
}

}  // namespace kr

/*
 * Supplies component defaults in two independent ways. The generated table becomes a hash map,
 * built once, that answers lookups for a field's letter and default text without touching a
 * component. The runtime defaults go the other way and are written into a component's own field
 * map, where they count as stored values from then on. They only fill gaps, so values already
 * present win, and applying them twice changes nothing.
 */
#include "entities/component_schema.h"

#include <unordered_map>

#include "data/fnv_hash.h"

namespace kr {

namespace {

using SchemaMap = std::unordered_map<std::string, std::string, FnvHash, std::equal_to<>>;

// Joins type and field with a dot as the key and puts the letter in front of the default text as
// the value, so letter 'n' with default "12" is stored as "n12". An empty default leaves the
// letter alone, so a value has at least one character.
SchemaMap build_component_schema_map() {
    SchemaMap map;
    map.reserve(component_schema_size);
    for (size_t i = 0; i < component_schema_size; ++i) {
        const ComponentSchemaRow& row = component_schema[i];
        std::string key = std::string(row.type) + "." + row.field;
        // emplace keeps the first row if a type and field pair appears twice.
        map.emplace(std::move(key), std::string(1, row.letter) + row.default_text);
    }
    return map;
}

// The map lives until the program ends and is not changed after the build, which is why pointers
// to its values can be handed out.
const SchemaMap& schema_map() {
    static const SchemaMap map = build_component_schema_map();  // thread-safe one-time build
    return map;
}

using Fields = std::map<std::string, std::string>;

// A field copied from another one when absent (max_hp from hp, mana from mana_max).
void copy_field_if_absent(Fields& fields, const std::string& name, const std::string& from) {
    if (fields.find(name) == fields.end()) {
        // Indexing creates the source field as empty text when it is missing, so callers set the
        // source first.
        std::string value = fields[from];
        fields[name] = std::move(value);
    }
}

// The order matters, as each copy needs its source in place. With only hp "4" given, max_hp
// becomes "4" and then max_hp_old "4"; with hp "4" and max_hp "10", max_hp_old becomes "10"; with
// none given, all three are "1".
void damage_model_defaults(Fields& f) {
    set_field_if_absent(f, "hp", "1");
    copy_field_if_absent(f, "max_hp", "hp");
    set_field_if_absent(f, "max_hp_cap", "0");
    copy_field_if_absent(f, "max_hp_old", "max_hp");
    set_field_if_absent(f, "mLastMaxHpChangeFrame", "0");
    static const char* const kinds[] = {"melee",       "projectile", "explosion", "electricity", "fire",
                                        "drill",       "slice",      "ice",       "healing",     "physics_hit",
                                        "radioactive", "poison",     "curse",     "overeating",  "midas"};
    // The dot is part of the flat field name, as in "damage_multipliers.fire"; there is no nested
    // map.
    for (const char* kind : kinds) set_field_if_absent(f, std::string("damage_multipliers.") + kind, "1");
    set_field_if_absent(f, "blood_multiplier", "1");
}

void set_all_if_absent(Fields& f, std::initializer_list<std::pair<const char*, const char*>> rows) {
    for (const auto& [name, value] : rows) set_field_if_absent(f, name, value);
}

}  // namespace

// The key must be composed exactly as in the map's build, or nothing is found. Callers split the
// result themselves: character 0 is the letter, the rest the default text.
const std::string* component_schema_default(const std::string& type, const std::string& field) {
    const SchemaMap& map = schema_map();
    std::string key;
    key.reserve(type.size() + 1 + field.size());
    key.append(type).append(1, '.').append(field);
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

void set_field_if_absent(Fields& fields, const std::string& name, const std::string& value) {
    fields.try_emplace(name, value);
}

// The type is matched by its exact name, and at most one branch runs. Run it after the component's
// given fields are in the map, because the copied defaults take their values from them.
void apply_runtime_defaults(const std::string& type, Fields& f) {
    if (type == "ItemComponent") {
        // The empty item_name is still inserted, so the field is found as stored rather than
        // missing.
        set_all_if_absent(
            f, {{"is_pickable", "1"}, {"auto_pickup", "0"}, {"next_frame_pickable", "0"}, {"item_name", ""}});
    } else if (type == "DamageModelComponent") {
        damage_model_defaults(f);
    } else if (type == "CharacterPlatformingComponent") {
        set_all_if_absent(f, {{"run_velocity", "28"},
                              {"velocity_max_x", "50"},
                              {"velocity_min_x", "-50"},
                              {"velocity_max_y", "350"},
                              {"velocity_min_y", "-200"},
                              {"jump_velocity_y", "-175"},
                              {"jump_velocity_x", "0"},
                              {"swim_idle_buoyancy_coeff", "1.2"},
                              {"swim_up_buoyancy_coeff", "0.9"},
                              {"swim_down_buoyancy_coeff", "0.7"},
                              {"swim_drag", "0.95"},
                              {"swim_extra_horizontal_drag", "0.9"},
                              {"mJetpackEmitting", "0"},
                              {"mFlyingTimeLeft", "0"},
                              {"fly_time_max", "3"}});
    } else if (type == "CharacterDataComponent") {
        // mFlyingTimeLeft and fly_time_max are also set for CharacterPlatformingComponent; each
        // component holds its own copy, so a changed default has to be changed in both places to
        // stay equal.
        set_all_if_absent(f, {{"mFlyingTimeLeft", "0"},
                              {"fly_time_max", "3"},
                              {"fly_recharge_spd", "0.4"},
                              {"fly_recharge_spd_ground", "6"}});
    } else if (type == "KickComponent") {
        set_all_if_absent(f, {{"kick_damage", "0.04"},
                              {"kick_knockback", "3"},
                              {"kick_entities", ""},
                              {"max_force", "12"},
                              {"player_kickforce", "28"},
                              {"kick_radius", "3"},
                              {"telekinesis_throw_speed", "25"},
                              {"can_kick", "1"}});
    } else if (type == "IngestionComponent") {
        set_all_if_absent(f, {{"ingestion_size", "0"},
                              {"ingestion_capacity", "7500"},
                              {"ingestion_cooldown_delay_frames", "1200"},
                              {"ingestion_reduce_every_n_frame", "5"}});
    } else if (type == "WalletComponent") {
        set_all_if_absent(f, {{"money", "0"}, {"money_spent", "0"}});
    } else if (type == "VariableStorageComponent") {
        set_all_if_absent(
            f, {{"name", ""}, {"value_string", ""}, {"value_int", "0"}, {"value_float", "0"}, {"value_bool", "0"}});
    } else if (type == "LuaComponent") {
        set_all_if_absent(f, {{"script_source_file", ""},
                              {"execute_on_added", "0"},
                              {"execute_times", "0"},
                              {"execute_every_n_frame", "1"},
                              {"remove_after_executed", "0"}});
    } else if (type == "AbilityComponent") {
        // mana_max has to come first, since mana starts as a copy of it: mana_max "250" alone
        // gives mana "250", neither gives "100" for both, and a given mana of "40" stays.
        set_field_if_absent(f, "mana_max", "100");
        copy_field_if_absent(f, "mana", "mana_max");
        set_field_if_absent(f, "mana_charge_speed", "10");
    }
}

}  // namespace kr

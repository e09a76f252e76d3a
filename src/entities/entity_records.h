#pragma once
// The records of the script-side entity world.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "entities/entity_def.h"

namespace kr {

struct EntityRecord {
    int id = 0;
    std::string filename;  // entity file or child key it was spawned from
    std::string name;
    std::set<std::string> tags;
    double x = 0;
    double y = 0;
    double rotation = 0;
    double scale_x = 1.0;
    double scale_y = 1.0;
    bool alive = true;
    std::vector<int> components;  // creation order
    uint64_t component_stamp = 0;
    int lua_component_count = 0;
    int collision_trigger_count = 0;
    std::map<std::string, std::vector<int>, std::less<>> components_by_type;
    int parent = 0;
    int birth_frame = 0;
    int death_frame = -1;
    bool parked = false;
    bool follows_parent = false;
    bool spawned_as_child = false;
    double offset_x = 0;
    double offset_y = 0;
    std::vector<ComponentDef> extra_components;
    int gpu_slot = -1;
};

struct ComponentRecord {
    int id = 0;
    int entity = 0;
    std::string type;
    std::map<std::string, std::string> fields;  // nested objects as outer.inner
    bool enabled = true;
    uint64_t version = 0;
    int cached_lifetime = 0;
    bool lifetime_stale = false;
    std::set<std::string> tags;
};

// Key of the field-value index: ordered by type, field, then value (absent first).
struct FieldValueKey {
    std::optional<std::string> value;
    std::string field;
    std::string type;

    bool operator<(const FieldValueKey& o) const {
        if (type != o.type) return type < o.type;
        if (field != o.field) return field < o.field;
        return value < o.value;  // std::nullopt sorts before every value
    }
};

// A script run scheduled by SetTimeOut.
struct ScriptTimeout {
    int due_frame = 0;
    int entity = 0;
    int component = 0;
    std::string file;
    std::string function;
};

struct OnScreenMessage {
    std::string title;
    std::string description;
    bool important = false;
};

}  // namespace kr

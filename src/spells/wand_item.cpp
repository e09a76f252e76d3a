#include "spells/wand_item.h"

#include <algorithm>

#include "entities/entity_runtime.h"
#include "lua/lua_host.h"

namespace kr {

namespace {

// The stored text of the field in the entity's first component of the type
// (disabled ones count); "" when there is none or it lacks the field.
std::string first_component_text(EntityRuntime& world, int entity, const char* type, const char* field) {
    const std::vector<int> ids = world.get_components(entity, type, "", true);
    const ComponentRecord* c = ids.empty() ? nullptr : world.find_component(ids.front());
    if (!c) return {};
    auto it = c->fields.find(field);
    return it == c->fields.end() ? std::string() : it->second;
}

}  // namespace

std::string item_action_id(EntityRuntime& world, int item) {
    return first_component_text(world, item, "ItemActionComponent", "action_id");
}

std::string wand_display_name(EntityRuntime& world, int wand, LuaHost* lua) {
    if (world.get_components(wand, "AbilityComponent", "", true).empty()) return "wand";
    std::string name = first_component_text(world, wand, "AbilityComponent", "ui_name");
    if (lua && !name.empty()) {
        const std::string& translated = lua->translate(name);
        if (!translated.empty()) return translated;
    }
    if (!name.empty() && name[0] == '$') name.erase(0, 1);
    std::replace(name.begin(), name.end(), '_', ' ');
    return name.empty() ? "wand" : name;
}

}  // namespace kr

#include "entities/item_uses.h"

#include <set>
#include <vector>

#include "entities/entity_runtime.h"

namespace kr {

void regen_item_uses(EntityRuntime& world, int entity) {
    for (int id : world.get_components(entity, "ItemComponent", "", true)) {
        ComponentRecord& c = world.components.at(id);
        world.index_field_value(c, -1, "uses_remaining");
        c.fields.erase("uses_remaining");
        world.index_field_value(c, +1, "uses_remaining");
    }
}

void regen_card_uses_below(EntityRuntime& world, int container) {
    std::vector<int> stack = world.get_children(container);
    std::set<int> seen{container};  // a parent loop is walked once
    while (!stack.empty()) {
        const int entity = stack.back();
        stack.pop_back();
        if (!seen.insert(entity).second) continue;
        if (!world.get_components(entity, "ItemActionComponent", "", true).empty()) regen_item_uses(world, entity);
        for (int child : world.get_children(entity)) stack.push_back(child);
    }
}

// Cards in wands the entity holds: an action's parent or grandparent is the entity.
void EntityRuntime::regen_item_actions(int entity) {
    if (entity == 0) return;  // names no entity, not the cards of loose wands
    for (int card : entities_with_component("ItemActionComponent")) {
        const int parent = find_entity(card)->parent;
        if (parent == 0) continue;
        const EntityRecord* holder = find_entity(parent);
        if (parent == entity || (holder && holder->parent == entity)) regen_item_uses(*this, card);
    }
}

}  // namespace kr

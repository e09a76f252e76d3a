#include "spells/dummy_target.h"

#include <vector>

#include "entities/entity_runtime.h"

namespace kr {

void spawn_dummy_target(EntityRuntime& world, DummyTarget& dummy) {
    dummy.entity = world.spawn_from_xml(kDummyTargetFile, dummy.x, dummy.y, 0, true, nullptr);
    dummy.dead_since = -1;
    dummy.last_hp = -1.0f;
    const std::vector<int> models = world.get_components(dummy.entity, "DamageModelComponent", "", true);
    if (models.empty()) return;
    // max_hp first, so that nothing that bounds hp by it sees the old maximum.
    world.set_component_value(models.front(), "max_hp", LVal::number(kDummyTargetHp));
    world.set_component_value(models.front(), "hp", LVal::number(kDummyTargetHp));
}

}  // namespace kr

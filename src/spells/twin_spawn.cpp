// The entity of a CPU twin: the kind's file with the entities its modifier text adds.
#include <sstream>
#include <string>

#include "entities/entity_runtime.h"
#include "spells/projectile_kind.h"
#include "spells/twin_mirror.h"

namespace kr {

int spawn_kind_entity(EntityRuntime& world, const ProjectileKind& kind, double x, double y) {
    const int entity = world.spawn_from_xml(kind.file, x, y, 0, false, nullptr);
    if (entity == 0) return 0;
    std::istringstream extras(kind.modifiers.substr(0, kind.modifiers.find('|')));
    for (std::string file; std::getline(extras, file, ',');)
        if (!file.empty()) world.load_to_entity(file, entity);
    return entity;
}

}  // namespace kr

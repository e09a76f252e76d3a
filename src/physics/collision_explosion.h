#pragma once
// An explosion that a contact of rigid bodies asks for: queued by the contact
// effects, fired by the next tick's death step and then dropped.
#include <map>
#include <string>

namespace kr {

struct CollisionExplosion {
    double x = 0, y = 0;  // world cells
    double radius = 0;
    std::map<std::string, std::string> fields;  // the "config_explosion." fields of the body's contact effect
};

}  // namespace kr

#include "physics/physics_switches.h"

#include <cstdlib>

namespace kr {

PhysicsSwitches read_physics_switches() {
    PhysicsSwitches s;
    s.earclip = std::getenv("KR_EARCLIP") != nullptr;
    s.joint_log = std::getenv("KR_JOINTLOG") != nullptr;
    return s;
}

PhysicsSwitches& physics_switches() {
    static PhysicsSwitches switches = read_physics_switches();
    return switches;
}

}  // namespace kr

/*
 * Reads the KR_ environment variables into a PhysicsSwitches and keeps one changeable copy that
 * its callers share.
 */
#include "physics/physics_switches.h"

#include <cstdlib>

namespace kr {

PhysicsSwitches read_physics_switches() {
    PhysicsSwitches s;
    // Only the presence of a variable counts, so KR_EARCLIP=0 switches this on too.
    s.earclip = std::getenv("KR_EARCLIP") != nullptr;
    s.joint_log = std::getenv("KR_JOINTLOG") != nullptr;
    s.phys_prof = std::getenv("KR_PHYSPROF") != nullptr;
    s.release_nails = std::getenv("KR_RELEASENAILS") != nullptr;
    s.nail_log = std::getenv("KR_NAILLOG") != nullptr;
    s.contact_probe = std::getenv("KR_CONTACTPROBE") != nullptr;
    s.all_sink = std::getenv("KR_ALLSINK") != nullptr;
    s.shape_area = std::getenv("KR_SHAPEAREA") != nullptr;
    s.embed_check = std::getenv("KR_EMBEDCHECK") != nullptr;
    s.rigid_debug = std::getenv("KR_RIGIDDBG") != nullptr;
    s.body_log = std::getenv("KR_BODYLOG") != nullptr;
    s.entity_list = std::getenv("KR_ENTLIST") != nullptr;
    s.no_nail = std::getenv("KR_NONAIL") != nullptr;
    s.no_joint_break = std::getenv("KR_NOJBREAK") != nullptr;
    // atof gives 0 for text that is no number; the optional then holds 0, which differs from being
    // unset.
    if (const char* force = std::getenv("KR_NAILBF")) s.nail_break_force = std::atof(force);
    s.blood_log = std::getenv("KR_BLOODDBG") != nullptr;
    return s;
}

PhysicsSwitches& physics_switches() {
    // Initialised by the first call, so later changes to the environment go unseen.
    static PhysicsSwitches switches = read_physics_switches();
    return switches;
}

}  // namespace kr

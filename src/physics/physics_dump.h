#pragma once
// The physics dump's own four files: the context, the pose history, the
// colliders and the contacts of the physics system, in one folder.
#include <string>

#include "physics/pose_history.h"

namespace kr {

namespace phys {
class PhysSystem;
}

// Creates the folder with its parents and writes context.txt, poses.csv,
// colliders.csv and contacts.csv; true when all four were written without a
// stream error. Files already written stay when a later one fails.
bool write_physics_dump(const PoseHistory& poses, const std::string& folder, const phys::PhysSystem& system,
                        const std::string& context);

// A text in double quotes, a double quote or backslash inside preceded by a backslash.
std::string dump_quoted(const std::string& text);

}  // namespace kr

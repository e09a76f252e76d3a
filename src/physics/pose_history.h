#pragma once
// The pose history of the physics dump: one row per body per recorded tick,
// the physics snapshot with what the engine knows about the body's record,
// material and entity. The newest 180 ticks are kept.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "physics/phys_records.h"

namespace kr {

class RigidBodyTable;
namespace phys {
class PhysSystem;
}

struct PoseRow {
    phys::BodySnapshot snap;
    phys::ConversionBlock conversion;
    int32_t slot = -1;  // owner slot of the record, -1 when the body index is no record
    int32_t entity = 0;
    uint32_t flags = 0;     // the record's flags
    int32_t material = -1;  // the body's material, -1 none
    std::string file;       // the entity's file, empty none
};

struct PoseFrame {
    int frame = 0;
    std::vector<PoseRow> rows;
};

using PoseHistory = std::deque<PoseFrame>;
inline constexpr size_t kPoseHistoryTicks = 180;

// What the engine core knows beside the table. Empty members give the defaults.
struct PoseLookups {
    std::function<int(int body)> body_material = {};          // -1 when the body has none
    std::function<int(int slot)> slot_entity = {};            // 0 when the slot has no entity
    std::function<std::string(int entity)> entity_file = {};  // empty when the entity has no record
};

// Appends the poses of every body with a world body for `frame`, dropping the
// oldest ticks past kPoseHistoryTicks.
void record_physics_poses(PoseHistory& history, int frame, const phys::PhysSystem& system, const RigidBodyTable& table,
                          const PoseLookups& lookups);

}  // namespace kr

#pragma once
// The physics dump of a frame (F3 + L, or KR_RIGID_DUMP_AT): the physics
// system's files, then the body allocation and sprites, the entities, the
// cell planes of the read-back and the material names, in one folder under the
// program's own folder.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "physics/pose_history.h"
#include "physics/rigid_body_record.h"

namespace kr {

class EntityRuntime;
class GpuEntityTable;
class MaterialTable;
struct EntityState;
namespace phys {
class PhysSystem;
}

// What the body allocation and sprite documents read of the rigid-body table.
struct DumpBodyTable {
    uint32_t shape_epoch = 0;
    uint32_t shape_words = 0;  // in use
    std::span<const RigidBodyRecord> records;
};

// The GPU entity side: the table's sprites, the host copy of the records and the slot tables.
struct DumpEntitySlots {
    const GpuEntityTable* table = nullptr;
    std::span<const EntityState> ents;  // host copy of the records
    uint32_t slot_count = 0;            // records in use
    const std::vector<int>* slot_entities = nullptr;
    const std::vector<uint8_t>* slot_origin = nullptr;  // null: every origin 0
};

struct PhysicsDumpSources {
    const phys::PhysSystem* system = nullptr;
    PoseHistory* poses = nullptr;
    std::function<void(int frame)> record_poses = {};  // appends a pose frame to *poses
    DumpBodyTable bodies;
    DumpEntitySlots slots;
    EntityRuntime* world = nullptr;      // null: no entities.csv
    const uint32_t* planes = nullptr;    // the cell plane then the terrain-age plane; null: no cell files
    int32_t planes_x = 0, planes_y = 0;  // world cell of the planes' first word
    const MaterialTable* materials = nullptr;
    std::string program_folder;  // absolute
    uint32_t seed = 0;
    int frame = 0;
    int32_t view_x = 0, view_y = 0;
    bool free_camera = false;
    float player_x = 0, player_y = 0;
};

struct PhysicsDumpResult {
    bool saved = false;
    std::string folder;
};

// "<program folder>/debug/rigid_<ms>_f<frame>".
std::string physics_dump_folder(const std::string& program_folder, int64_t unix_ms, int frame);

// The context lines; physics_frame is the newest pose frame (0 without one).
std::string physics_dump_context(const PhysicsDumpSources& s);

// Records the previous frame's poses when the history does not end with them,
// writes the dump and prints "physics dump saved: <folder>" or "physics dump FAILED: <folder>".
PhysicsDumpResult run_physics_dump(const PhysicsDumpSources& s, int64_t unix_ms);

}  // namespace kr

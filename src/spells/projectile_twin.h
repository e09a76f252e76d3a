#pragma once
// The CPU twin of a GPU projectile: an entity of the entity world bound to one
// projectile slot by slot number and serial, and the engine's list of them.
// The GPU stays the authority on motion; the twin's components are refreshed
// from the read-back slot every tick, and a script's change of a mirrored field
// is written into the slot.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "gpu/projectile_table.h"

namespace kr {

inline constexpr uint64_t kTwinStampUnseen = ~uint64_t{0};

struct ProjectileTwin {
    int slot = -1;                // projectile slot 0..32767 of the FProj the twin mirrors
    uint32_t serial = 0;          // the slot's d.w when the twin was made; the binding lives while it matches
    int entity = 0;               // the twin entity's id
    std::string signature{};      // twin_signature at the last comparison
    bool retype_pending = false;  // a script changed a field of the kind that has no lane
    int trail_frame = -1;         // the last transform jump the component mirror saw, and where
    double trail_x = 0, trail_y = 0;
    bool mirror_valid = false;                  // the cached fields below match what the components hold
    FProj last_gpu{};                           // the read-back record at the last mirroring
    int last_shooter = 0;                       // shooter entity written at the last mirroring
    uint64_t mirror_stamp = kTwinStampUnseen;   // the entity's component stamp at the last mirroring
    uint64_t effects_stamp = kTwinStampUnseen;  // stamp at which has_effect_components was computed
    uint64_t shield_stamp = kTwinStampUnseen;   // stamp of the energy-shield cache
    int64_t shield_revision = -1;               // the cached shield component's last seen version
    std::vector<int> projectile_components{};   // the entity's ProjectileComponents while mirror_valid holds
    bool velocity_sets_rotation = true;
    bool has_effect_components = true;
    bool finished = false;     // removed at the end of the tick's twin pass
    int shield_component = 0;  // the entity's only EnergyShieldComponent, 0 when none or several
    double angular_velocity = 0;
};

// The twins in order, with the generation that every append and every removal
// moves and the index from entity to record built for one generation.
struct TwinList {
    std::vector<ProjectileTwin> records;
    uint64_t generation = 0;

    void append(ProjectileTwin twin);
    // Removes the finished records, keeping the order; true (and the generation moved) when any went.
    bool remove_finished();
    // Removes one record, as a twin-end event does.
    void erase(size_t position);

    // The first record of the entity unless it is finished; none otherwise.
    ProjectileTwin* find_twin_of_entity(int entity);

private:
    std::unordered_map<int, size_t> index_;
    uint64_t index_generation_ = ~uint64_t{0};
};

}  // namespace kr

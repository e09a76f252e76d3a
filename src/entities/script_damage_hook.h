#pragma once
// Damage that a script inflicts on an entity, applied to the entity's GPU
// slot: the victim's damage multiplier scales it, the hit effects start, the
// amount is taken from the hit points on the host or queued for the GPU as
// pending thousandths, the attacker is stamped and the hit may knock the
// victim back. Every change goes into the host copy and is uploaded, exactly
// the bytes changed.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "entities/entity_state.h"

namespace kr {

class EntityRuntime;

// The last script damage per slot, which the engine core hands to the victim's damage scripts when it next
// handles the slot's loss of hit points.
struct ScriptDamageNotes {
    std::vector<std::string> messages = std::vector<std::string>(kEntitySlots);
    std::vector<int> frames = std::vector<int>(kEntitySlots, -1000);
};

struct ScriptDamageTarget {
    EntityRuntime& world;
    std::span<EntityState> ents;  // the host copy of the slots; empty: none yet
    const uint32_t& live_slots;   // slots in use
    ScriptDamageNotes& notes;
    // Uploads bytes [offset, offset + size) of the slot's host record.
    std::function<void(int slot, size_t offset, size_t size)> upload = {};
    bool log = false;  // print one line per request (KR_SCRIPTLOG)

    // Services of other subsystems; an empty one takes its default.
    // The slot's multiplier of a damage type. Empty: 1.
    std::function<float(const EntityState&, const std::string& type)> damage_multiplier_of = {};
    // Blood and leaks: (slot, amount, x, y, impulse x, impulse y, blood allowed, count scale, speed scale).
    // Empty: none.
    std::function<void(int, float, float, float, float, float, int, float, float)> bleed_on_damage = {};
    // Lowers the hit points of a slot whose hit points live on the host. Empty: they stay.
    std::function<void(int slot, double amount)> subtract_slot_hp = {};
    // The amount after the victim's damage scripts. Empty: the amount as asked.
    std::function<double(int entity, double amount, double x, double y, int responsible)>
        run_damage_about_to_be_received = {};
    // Plays an audio loop component with two intensities. Empty: silent.
    std::function<void(int component, double intensity, double intensity2)> update_audio_loop = {};
};

void inflict_script_damage(ScriptDamageTarget& t, int entity, double amount, const std::string& damage_type,
                           const std::string& description, const std::string& ragdoll_fx, double impulse_x,
                           double impulse_y, int responsible, double x, double y, double knockback);

}  // namespace kr

#pragma once
// The tick's damage events: what the kernels counted as damage in last frame's
// entity records (the host copy) turned into hit points, blocks, floating
// numbers, the "hp" text and the damage scripts. The watches are kept per slot
// with the entity they belong to, so a slot handed to another entity starts
// afresh and never reports the previous owner's values.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "behaviours/damage_numbers.h"
#include "entities/gpu_slots.h"
#include "entities/script_damage_hook.h"

namespace kr {

struct DamageEventState {
    static constexpr float kUnseen = std::numeric_limits<float>::quiet_NaN();
    struct CounterWatch {
        int entity = -1;
        uint32_t counter = 0;
    };
    struct HpWatch {
        int entity = 0;
        float hp = kUnseen;
    };
    std::vector<CounterWatch> counters = std::vector<CounterWatch>(kEntitySlots);  // ex14.w per slot
    std::vector<HpWatch> numbers = std::vector<HpWatch>(kEntitySlots);            // hp for the damage numbers
    std::vector<HpWatch> hp = std::vector<HpWatch>(kEntitySlots);                 // hp for the text and scripts
    HpWatch player;                                                                // the control block's hp
    std::map<int, int> last_block;     // entity -> tick of its last reported block
    std::map<int, bool> shows_numbers;  // entity -> whether its hits show numbers, decided once
};

struct DamageEventLogs {
    bool scripts = false;  // KR_SCRIPTLOG
    bool damage = false;   // KR_DMGLOG
};

struct DamageEventContext {
    GpuSlots& slots;  // the host copy of last frame's records, the slots' entities, the world and the tick
    DamageEventState& state;
    ScriptDamageNotes& notes;  // the last script damage message per slot
    DamageNumbers& numbers;
    std::mt19937& rng;
    std::span<const int> critical_hit_ticks = {};  // per slot, the tick of its last critical hit; empty: none
    DamageEventLogs logs = {};
    // The entity file of a projectile type index; empty text for none. Empty: no hit proxies.
    std::function<std::string(int type)> projectile_file = {};
    // Kills an entity without its death explosions and sounds. Empty: the world's kill.
    std::function<void(int entity)> kill_quietly = {};
};

void run_damage_events(DamageEventContext& c);

// The player's hit points as a script set them: the watch takes them, so the change is not reported as damage.
inline void note_player_hp(DamageEventState& state, float hp) { state.player.hp = hp; }

}  // namespace kr

#pragma once
// What the entities kernel reports about the player each frame through the
// control block: deaths (the kernel put the player back), saving graces and
// extra lives used. The counters are read and zeroed here; a death starts the
// death countdown and brings the player back through the engine's teleport.
#include <functional>
#include <span>

#include "behaviours/player_life.h"
#include "gpu/ctrl_record.h"

namespace kr {

class EntityRuntime;

struct PlayerEventCounters {
    int deaths = 0, saving_graces = 0, extra_lives = 0;
};

// The three counters of the control block, which become 0.
PlayerEventCounters take_player_event_counters(std::span<float, kCtrlWords> ctrl);

inline constexpr int kDeathCountdownFrames = 150;

struct PlayerEventWorld {
    EntityRuntime* world = nullptr;  // null: no messages, protection or spent extra lives
    PlayerLife& life;
    int frame = 0;
    bool kill_log = false;                          // KR_KILLPLAYER's lines
    std::function<void()> back_to_spawn = {};       // the player's teleport to its spawn point after a death
};

void run_player_events(PlayerEventWorld& w, const PlayerEventCounters& c);

}  // namespace kr

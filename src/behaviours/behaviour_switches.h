#pragma once
// The behaviours' KR_ switches, read from the environment once per process.
// A valued switch keeps its text; the step that uses it parses it.
#include <optional>
#include <string>

namespace kr {

struct BehaviourSwitches {
    // Player control.
    std::optional<std::string> inventory_open_at;  // KR_INVOPEN: frame at which the inventory opens
    std::optional<std::string> click_at;           // KR_CLICKAT: frame of a scripted left click (held 6 frames)
    std::optional<std::string> mouse;              // KR_MOUSE: "x:y" fixed mouse in window pixels
    std::optional<std::string> inventory_drag;     // KR_INVDRAG: "f0:f1:x0:y0:x1:y1;..." scripted drags
    std::optional<std::string> auto_walk;          // KR_AUTOWALK: fixed move x
    std::optional<std::string> bury;               // KR_BURY: "material:radius" buried at frame 30
    bool stuck_log = false;                        // KR_STUCKLOG: a line per frame of unsticking
    bool click_log = false;                        // KR_CLICKLOG: a line per frame with the button down
    std::optional<std::string> down_from;          // KR_DOWN: frame from which down is held (automated)
    std::optional<std::string> down_until;         // KR_DOWNEND: frame at which down ends
    // Items and creatures.
    bool inventory_log = false;  // KR_INVLOG: pick-up rule checks and items leaving the inventory
    bool ai_log = false;         // KR_AILOG: creature AI lines (an NPC dropping its item)
    bool teleport_debug = false;  // KR_TPDEBUG: a line per teleporter that takes an entity
    // Creatures.
    bool park_log = false;                    // KR_PARKLOG: a line per entity parked or woken
    std::optional<std::string> entity_track;  // KR_ENTTRACK: "x,y,r" or an entity id for the per-entity debug line
    // Electricity.
    bool electricity_log = false;  // KR_ELECLOG: sources, walkers and receivers, and water's properties on frame 1
    // Damage and deaths.
    bool damage_log = false;       // KR_DMGLOG: a line per hp drop and per protection block
    bool prop_log = false;         // KR_PROPLOG: props' hp drops and deaths, the blasts a dying prop meets
    bool leak_log = false;         // KR_LEAKLOG: every 15th tick a line per leaking prop
    // Statuses and game effects.
    std::optional<std::string> stain;  // KR_STAIN: "material:amount:kind" stains or feeds the player at frame 20
    bool tag_log = false;              // KR_TAGLOG: every creature's tags at frame 30
};

// Reads every switch from the environment.
BehaviourSwitches read_behaviour_switches();
// The process's switches, read on first use (the engine's start-up).
BehaviourSwitches& behaviour_switches();

}  // namespace kr

#pragma once
// The spells subsystem's KR_ switches, read from the environment once per process.

namespace kr {

struct SpellsSwitches {
    bool type_log = false;   // KR_TYPELOG: print every projectile type packed, with its flag words
    bool emit_log = false;   // KR_EMITLOG: print every emitter packed and the block each type gets
    bool no_stains = false;  // KR_NOSTAINS: pack every explosion without stains
    bool shot_log = false;   // KR_SHOTLOG: a line per cast
    bool workshop = false;   // KR_WORKSHOP: the player counts as in a workshop
};

// Reads every switch from the environment.
SpellsSwitches read_spells_switches();
// The process's switches, read on first use (the engine's start-up).
SpellsSwitches& spells_switches();

}  // namespace kr

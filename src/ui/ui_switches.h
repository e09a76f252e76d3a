#pragma once
// The UI subsystem's KR_ switches, read from the environment once per process.
namespace kr {

struct UiSwitches {
    bool font_log = false;  // KR_FONTLOG: the damage font's size and glyphs at start-up
    bool anim_log = false;  // KR_ANIMLOG: a line per looping sprite animation a slot starts
};

UiSwitches read_ui_switches();
// The process's switches, read on first use (the engine's start-up).
UiSwitches& ui_switches();

}  // namespace kr

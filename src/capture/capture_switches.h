#pragma once
// The capture subsystem's KR_ switches, read from the environment once per process.

#include <string>

namespace kr {

struct CaptureSwitches {
    std::string gif_key;  // KR_GIFKEY: the key that signs exported GIFs, never printed; empty: the key file
};

// Reads every switch from the environment.
CaptureSwitches read_capture_switches();
// The process's switches, read on first use (the engine's start-up).
CaptureSwitches& capture_switches();

}  // namespace kr

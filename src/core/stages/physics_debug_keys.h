#pragma once
// The physics debug keys of the main window, taken once per frame right after
// the fixed step: F3 flips the debug view, F3 + C flips the collider overlay
// and turns the debug view on, F3 + L (or the dump frame) asks for a physics
// dump, which turns the debug view on as well.
namespace kr {

struct WindowInput;
struct PhysicsState;

// Clears the three requests; true when a dump is due this frame.
bool take_physics_debug_keys(WindowInput& in, PhysicsState& physics, bool dump_frame);

}  // namespace kr

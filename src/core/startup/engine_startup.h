#pragma once
// Start-up: every long-lived object of the run, created in its fixed order.
namespace kr {

struct Engine;

// Leaves the engine ready for the frame loop and returns true; returns false
// when a quit arrived between two steps (the run then shuts down at once).
// Fails only by throwing.
bool start_engine(Engine& e);

}  // namespace kr

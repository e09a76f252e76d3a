#pragma once
// Start-up: every long-lived object of the run, created in its fixed order.
namespace kr {

struct Engine;

// Leaves the engine ready for the frame loop; fails only by throwing.
void start_engine(Engine& e);

}  // namespace kr

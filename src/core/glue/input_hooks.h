#pragma once
// The scripts' input functions over the frame's key state and the player's
// control: keys and mouse buttons as sampled this tick, the inventory flag.
namespace kr {

struct EntityHostHooks;
struct FrameState;

void attach_input_hooks(FrameState& frame, EntityHostHooks& hooks);

}  // namespace kr

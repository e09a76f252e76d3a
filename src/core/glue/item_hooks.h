#pragma once
// The item rules in the entity world: the shop and inventory test of every
// pick-up, the lists of held items, and the routine that puts items back
// into the world, which the drops of the player, the NPCs and the scripts use;
// the shop's sound through the audio client.
namespace kr {

class AudioClient;
struct EntityWorldState;
struct FrameState;
struct PlayerState;

void attach_item_hooks(EntityWorldState& ent, PlayerState& player, FrameState& frame, AudioClient& audio);

}  // namespace kr

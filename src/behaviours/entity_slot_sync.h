#pragma once
// The passes that keep GPU entity slots and the script-side entities in step:
// entities take the positions the GPU moved them to and the player its hit
// points, children that follow their parents have their slot's position
// rewritten, and entities whose sprites changed are set up again on the GPU.
#include <set>

namespace kr {

struct GpuSlots;
struct SpawnSetUpState;

// Every slot in use with an entity and a kind lane other than 0: the entity's record takes the slot's position.
void take_gpu_positions(GpuSlots& s);

// The player's first DamageModelComponent (disabled ones count) takes the control block's hit points as its "hp"
// text; nothing without one.
void take_gpu_player_hp(GpuSlots& s);

// Slots 1 to the live count (at most 4095) whose alive entity follows its parent and is no creature and no
// body: when the slot's position differs from the entity's by 0.01 or more on an axis, it is rewritten.
void follow_parents_on_gpu(GpuSlots& s);

// Every alive entity of the queue, in id order, loses its GPU slot (unless the slot has a sprite instance,
// which keeps the entity as it is) and is set up again through the world's on_entity_spawned hook while
// the set-up's re-setup flag is set. The queue is emptied first.
void refresh_queued_sprites(GpuSlots& s, SpawnSetUpState& set_up, std::set<int>& queue);

}  // namespace kr

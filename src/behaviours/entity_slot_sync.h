#pragma once
// Two passes that keep GPU entity slots in step with the script-side
// entities: children that follow their parents have their slot's position
// rewritten, and entities whose sprites changed are set up again on the GPU.
#include <set>

namespace kr {

struct GpuSlots;
struct SpawnSetUpState;

// Slots 1 to the live count (at most 4095) whose alive entity follows its parent and is no creature and no
// body: when the slot's position differs from the entity's by 0.01 or more on an axis, it is rewritten.
void follow_parents_on_gpu(GpuSlots& s);

// Every alive entity of the queue, in id order, loses its GPU slot (unless the slot has a sprite instance,
// which keeps the entity as it is) and is set up again through the world's on_entity_spawned hook while
// the set-up's re-setup flag is set. The queue is emptied first.
void refresh_queued_sprites(GpuSlots& s, SpawnSetUpState& set_up, std::set<int>& queue);

}  // namespace kr

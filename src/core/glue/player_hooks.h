#pragma once
// The scripts' hold on the player's own record: the spawn point that the
// player returns to, kept in the record of slot 0.
namespace kr {

struct EntityHostHooks;
struct GpuSlots;

void attach_player_hooks(GpuSlots& slots, EntityHostHooks& hooks);

}  // namespace kr

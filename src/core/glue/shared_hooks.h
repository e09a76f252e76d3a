#pragma once
// Services that both the runtime's callbacks and the host-hook table name:
// the runtime's member is the one that is filled, and the host hook follows
// it. Runs after every other attach_<service>_hooks.
namespace kr {

struct RuntimeCallbacks;
struct EntityHostHooks;

void attach_shared_hooks(const RuntimeCallbacks& callbacks, EntityHostHooks& hooks);

}  // namespace kr

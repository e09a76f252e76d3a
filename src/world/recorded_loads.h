#pragma once
// Entity loads of world-generation hosts: recorded as spawns instead of made.
namespace kr {
class LuaHost;
// Binds EntityLoad, EntityLoadCameraBound and EntityLoadEndGameItem to record
// a kind-0 spawn with the host's next spawn id, which they return.
void register_recorded_loads(LuaHost& host);
}  // namespace kr

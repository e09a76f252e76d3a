#pragma once
// The run flags and globals that every host of the process shares: those of
// the entity world's host, from its creation until the engine goes.
namespace kr {

class LuaHost;

void share_run_state(LuaHost& host);
// Every host goes back to its own flags and globals.
void unshare_run_state();

}  // namespace kr

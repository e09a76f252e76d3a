#pragma once
// The sections of the per-tick update that KR_RUNTIMEPROF times, and the
// report of their averages.

namespace kr {

constexpr int kProfileUpkeep = 0;
constexpr int kProfileScheduledScripts = 1;
constexpr int kProfileCoroutines = 2;
constexpr int kRuntimeProfileEvery = 300;  // updates per printed average

// Counts one update that reached the scripted phase; every 300 of them prints
// the three sections' averages per update and starts them again.
void count_profiled_update(int frame);

}  // namespace kr

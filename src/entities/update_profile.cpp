/*
 * Counts updates while profiling is switched on and prints the mean time of three update sections
 * once per 300 of them. The sums in the shared runtime_profile_ms are cleared together with the
 * counter, so one report does not run into the next.
 */
#include "entities/update_profile.h"

#include <cstdio>

#include "entities/entity_switches.h"
#include "entities/runtime_routines.h"

namespace kr {

namespace {
int profiled_updates = 0;
}

void count_profiled_update(int frame) {
    if (!entity_switches().runtime_profile || ++profiled_updates < kRuntimeProfileEvery) return;
    double* ms = runtime_profile_ms;
    std::printf("runtime frame %d: upkeep %.3f, scheduled scripts %.3f, coroutines %.3f ms/frame%c", frame,
                ms[kProfileUpkeep] / kRuntimeProfileEvery, ms[kProfileScheduledScripts] / kRuntimeProfileEvery,
                ms[kProfileCoroutines] / kRuntimeProfileEvery, '\n');
    ms[kProfileUpkeep] = ms[kProfileScheduledScripts] = ms[kProfileCoroutines] = 0;
    profiled_updates = 0;
}

}  // namespace kr

// Every KR_ switch of the subsystems in the engine is read here, once, before
// anything else of the run happens.
#include "capture/capture_switches.h"
#include "core/startup/core_switches.h"
#include "core/startup/startup_steps.h"
#include "entities/entity_switches.h"
#include "gpu/gpu_switches.h"
#include "lua/lua_switches.h"
#include "world/world_switches.h"

namespace kr {

void read_switches() {
    core_switches();
    capture_switches();
    entity_switches();
    gpu_switches();
    lua_switches();
    world_switches();
}

}  // namespace kr

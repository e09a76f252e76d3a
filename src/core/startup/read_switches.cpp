// Every KR_ switch of the subsystems in the engine is read here, once, before
// anything else of the run happens.
#include "audio/audio_switches.h"
#include "behaviours/behaviour_switches.h"
#include "bodies/host_physics_switches.h"
#include "capture/capture_switches.h"
#include "core/startup/core_switches.h"
#include "core/startup/startup_steps.h"
#include "entities/entity_switches.h"
#include "gpu/gpu_switches.h"
#include "lua/lua_switches.h"
#include "sky/sky_switches.h"
#include "spells/spells_switches.h"
#include "ui/ui_switches.h"
#include "world/world_switches.h"

namespace kr {

void read_switches() {
    audio_switches();
    core_switches();
    behaviour_switches();
    capture_switches();
    entity_switches();
    gpu_switches();
    host_physics_switches();
    lua_switches();
    spells_switches();
    sky_switches();
    world_switches();
    ui_switches();
}

}  // namespace kr

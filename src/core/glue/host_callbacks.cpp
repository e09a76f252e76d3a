#include "core/glue/host_callbacks.h"

#include "core/glue/entity_slot_hooks.h"
#include "core/glue/input_hooks.h"
#include "core/glue/region_hooks.h"
#include "core/glue/shared_hooks.h"
#include "core/loop/engine_state.h"
#include "entities/entity_runtime.h"

namespace kr {

void install_host_callbacks(Engine& e) {
    attach_region_hooks(e.world, e.frame, *e.g, e.mapped, e.entities.world.get());
    attach_entity_slot_hooks(e.entities, e.frame, e.mapped);
    if (e.entities.world) {
        attach_input_hooks(e.frame, e.entities.world->hooks);
        attach_shared_hooks(e.entities.world->callbacks, e.entities.world->hooks);
    }
}

}  // namespace kr

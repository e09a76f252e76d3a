/*
 * Copies the runtime's material conversion callback into the host hooks; an empty callback leaves
 * the hook there unchanged.
 */
#include "core/glue/shared_hooks.h"

#include "entities/entity_host_hooks.h"
#include "entities/runtime_callbacks.h"

namespace kr {

void attach_shared_hooks(const RuntimeCallbacks& callbacks, EntityHostHooks& hooks) {
    if (callbacks.convert_material_everywhere)
        hooks.convert_material_everywhere = callbacks.convert_material_everywhere;
}

}  // namespace kr

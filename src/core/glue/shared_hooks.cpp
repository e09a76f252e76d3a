#include "core/glue/shared_hooks.h"

#include "entities/entity_host_hooks.h"
#include "entities/runtime_callbacks.h"

namespace kr {

void attach_shared_hooks(const RuntimeCallbacks& callbacks, EntityHostHooks& hooks) {
    if (callbacks.convert_material_everywhere)
        hooks.convert_material_everywhere = callbacks.convert_material_everywhere;
    if (callbacks.image_size)
        hooks.image_dimensions = [size = callbacks.image_size](const std::string& file, double& w, double& h) {
            int iw = 0, ih = 0;
            if (!size(file, iw, ih)) return false;
            w = iw;
            h = ih;
            return true;
        };
}

}  // namespace kr

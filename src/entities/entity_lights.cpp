/*
 * Turns the shown lights into light sources, with the position from the slot's read-back record
 * and the radius and colour from the light.
 */
#include "entities/entity_lights.h"

#include "entities/entity_state.h"
#include "entities/gpu_entity_table.h"
#include "entities/read_back_record.h"
#include "gpu/read_backs.h"

namespace kr {

std::vector<LightSource> entity_light_sources(const std::vector<EntityLight>& lights, const ReadBacks& reads) {
    std::vector<LightSource> out;
    out.reserve(lights.size());
    for (const EntityLight& l : lights) {
        if (!l.shown) continue;
        const EntityState* rec = read_back_record(reads, uint32_t(l.slot));
        // Without a record there is no position, so the light is left out.
        if (!rec) continue;
        out.push_back({uint32_t(l.slot), rec->a.x, rec->a.y, l.radius, l.r, l.g, l.b});
    }
    return out;
}

}  // namespace kr

/*
 * Pairs each light with its slot's record in the entity read-back and leaves out lights whose slot
 * has no record.
 */
#include "core/stages/entity_lights.h"

#include "core/stages/read_backs.h"
#include "entities/entity_state.h"
#include "entities/gpu_entity_table.h"

namespace kr {

std::vector<LightSource> entity_light_sources(const std::vector<EntityLight>& lights, const ReadBacks& reads) {
    std::vector<LightSource> out;
    out.reserve(lights.size());
    for (const EntityLight& l : lights) {
        const EntityState* rec = read_back_record(reads, uint32_t(l.slot));
        if (!rec) continue;
        out.push_back({uint32_t(l.slot), rec->a.x, rec->a.y, l.radius, l.r, l.g, l.b});
    }
    return out;
}

bool read_back_slot_freed(const ReadBacks& reads, uint32_t slot) {
    const EntityState* rec = read_back_record(reads, slot);
    // A slot without a record counts as freed, and the null test has to come before the flags are
    // read.
    return !rec || (rec->st.w & ent_flag::freed) != 0;
}

}  // namespace kr

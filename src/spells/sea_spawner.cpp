// The MaterialSeaSpawnerComponent step: while rows are left, the next band of
// speed + 1 rows of the box goes to the edits kernel as a sea band record
// followed by its wave and noise parameters.
#include <algorithm>
#include <string>

#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "spells/effect_cells.h"
#include "spells/sea_spawner.h"

namespace kr {

namespace {

// Queues one band per call and keeps its progress in m_position, so the box fills over several
// steps and the component carries all the state.
void run_sea_spawner(EffectContext& ctx, FieldMap& f, const EntityRecord& entity) {
    const int width = field_whole_or(f, "size.x", 0), height = field_whole_or(f, "size.y", 0);
    const int position = field_whole_or(f, "m_position", 0);
    const std::string& name = f["material"];
    const MaterialDef* material = name.empty() || !ctx.materials ? nullptr : ctx.materials->find(name);
    // Each of these exits leaves m_position alone, so a band refused by a full list is tried again
    // on the next step. The size is tested once for both records: a list of 247 still takes the
    // pair and ends at 249.
    if (!material || !ctx.cell_edits || position >= height || ctx.cell_edits->size() >= kSeaEditCap) return;
    const int speed = field_whole_or(f, "speed", 10);
    // The sum is made in 64 bits so that a large speed can't overflow before the cap. With height
    // 30 and speed 10 the position goes 0, 11, 22, 30, and then the check above stops the
    // component.
    const int next = int(std::min<int64_t>(int64_t(position) + speed + 1, height));
    // The box is centred on the entity and then shifted by the offset; halves are truncated, so
    // width 5 at x 100.7 without offset starts at 98.
    const int x0 = truncate_to_int(entity.x) - int(width * 0.5) + field_whole_or(f, "offset.x", 0);
    const int y0 = truncate_to_int(entity.y) - int(height * 0.5) + field_whole_or(f, "offset.y", 0);
    // The band covers rows from position up to, but not including, next. The parameter record must
    // follow directly, since the two are read as a pair.
    ctx.cell_edits->push_back({float(x0), float(y0), float(width), float(position), 8, float(material->index),
                               float(next), 0});
    ctx.cell_edits->push_back({float(field_number_or(f, "sine_wavelength", 10)),
                               float(field_number_or(f, "sine_amplitude", 5)),
                               float(field_number_or(f, "noise_scale", 0.1)),
                               float(field_number_or(f, "noise_threshold", 0.05)), 0, 0, 0, 0});
    f["m_position"] = std::to_string(next);
}

}  // namespace

void update_sea_spawners(EffectContext& ctx, ProjectileTwin&, const EntityRecord& entity) {
    if (!ctx.world) return;
    for (const int id : ctx.world->get_components(entity.id, "MaterialSeaSpawnerComponent", "", true)) {
        ComponentRecord* c = ctx.world->find_component(id);
        if (!c) continue;
        run_sea_spawner(ctx, c->fields, entity);
        // Counts every step, also those that queued no band; the 64-bit sum keeps the increment
        // from overflowing an int.
        c->fields["frames_run"] = std::to_string(int64_t(field_whole_or(c->fields, "frames_run", 0)) + 1);
    }
}

}  // namespace kr

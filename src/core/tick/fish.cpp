// Second of row 11: the fish choose where to swim, after the ghosts.
#include "behaviours/fish_step.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/startup/core_switches.h"
#include "core/tick/tick_passes.h"

namespace kr {

void fish_pass(TickContext& t) {
    EntityWorldState& ent = t.entities;
    if (!ent.world || !ent.gpu_slots) return;
    std::span<const uint32_t> records;
    if (t.material_records) records = *t.material_records;
    FishContext c{.slots = *ent.gpu_slots,
                  .view = ai_probe_view(t.reads, records, ent.material_danger_bytes),
                  .rng = ent.rng,
                  .tick = t.frame.clock.tick,
                  .log = core_switches().fish_log};
    run_fish(c);
}

}  // namespace kr

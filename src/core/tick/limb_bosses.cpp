// Third of row 11: the limb bosses move their bodies and limbs, after the fish.
#include "audio/sounds/audio_state.h"
#include "behaviours/limb_boss_step.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_switches.h"

namespace kr {

void limb_bosses_pass(TickContext& t) {
    EntityWorldState& ent = t.entities;
    // The bosses need the cells read back from the GPU. Until there are some, the whole step is
    // skipped, sounds included.
    if (!ent.world || !ent.gpu_slots || !t.reads.cells_if_read()) return;
    // Without material records the span stays empty and the step still runs. The span only views
    // the records, so they must stay in place until run_limb_bosses returns.
    std::span<const uint32_t> records;
    if (t.material_records) records = *t.material_records;
    LimbBossContext c{.slots = *ent.gpu_slots,
                      .creatures = ent.creatures,
                      .grid = ent.path_grid,
                      .materials = t.materials,
                      .view = ai_probe_view(t.reads, records, ent.material_danger_bytes),
                      .rng = ent.rng,
                      .tick = t.frame.clock.tick,
                      .view_x = t.view.view_x,
                      .view_y = t.view.view_y,
                      .log = entity_switches().script_log,
                      .cell_edits = &t.frame.cell_edits};
    // Both the audio and its entity sounds can be absent, and play_audio is then left empty. The
    // lambda keeps a bare pointer into the audio state, so the context must not outlive it.
    if (t.audio && t.audio->entity_sounds)
        c.play_audio = [sounds = &*t.audio->entity_sounds](int entity, const std::string& event) {
            play_entity_audio_event(*sounds, entity, event);
        };
    run_limb_bosses(c);
}

}  // namespace kr

/*
 * Adapts the engine's loop state to the sky module, which takes plain values and pointers. The
 * probe stage only forwards its arguments with the material records; the sky stage packs clock,
 * read-back cells, materials and entity world into one source, runs the sky frame, and copies the
 * results out of the sky state.
 */
#include "core/stages/sky_stage.h"

#include "core/loop/entity_world_state.h"
#include "core/loop/frame_clock.h"
#include "core/loop/material_state.h"
#include "core/recording/render_recording.h"
#include "data/material_table.h"
#include "gpu/read_backs.h"
#include "sky/sky_frame.h"
#include "sky/sky_state.h"

namespace kr {

namespace {

// A missing table gives a count of 0, whatever the records pointer holds.
SkyMaterials sky_materials(const MaterialState& m) { return {m.gpu_records, m.table ? m.table->size() : 0}; }

}  // namespace

void sky_probes_stage(SkyState& sky, GpuContext& g, void* probe_ptr, const PC& pc, const WorldStore& store,
                      const MaterialState& materials) {
    run_frame_sky_probes(sky, g, probe_ptr, pc, store, sky_materials(materials));
}

void sky_stage(SkyState& sky, const FrameClock& clock, const ReadBacks& reads, const MaterialState& materials,
               EntityWorldState& entities, const Wak* wak, const SkySwitches& switches, RenderInputs& ri) {
    // The source borrows the entity world, the random engine and the archive; it owns none of them
    // and lasts for this call only.
    const SkySources src{.tick_due = clock.tick_due,
                         .paused = clock.pause,
                         .tick = clock.tick,
                         .cells = reads.cells_if_read(),
                         .cells_x = reads.cells_x,
                         .cells_y = reads.cells_y,
                         .materials = sky_materials(materials),
                         .world = entities.world.get(),
                         .rng = &entities.rng,
                         .wak = wak};
    // This call must come first: it updates the sky state that the lines below copy from.
    ri.time_of_day = run_sky_frame(sky, src, switches);
    ri.weather = sky.weather.floats;
    ri.fog_amount = sky.weather.fog_amount;
    ri.sky_grid = sky.exposure.grid;
    ri.sky_grid_word = sky.grid_word;
}

}  // namespace kr

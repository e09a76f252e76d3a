/*
 * Joins the engine's state to the sky code in two steps. The probe step answers queued cell
 * questions from the terrain kernel and the stored chunks; the render step advances the weather,
 * updates the sky grid from the cells read back, and copies both results into the render inputs.
 * Both work on the same exposure state, which carries the probes between them.
 */
#include "core/stages/sky_frame.h"

#include <ctime>
#include <string>
#include <vector>

#include "core/loop/entity_world_state.h"
#include "core/loop/frame_clock.h"
#include "core/loop/material_state.h"
#include "core/loop/sky_state.h"
#include "core/recording/render_recording.h"
#include "core/stages/read_backs.h"
#include "core/startup/core_switches.h"
#include "data/material_table.h"
#include "data/wak.h"
#include "entities/entity_runtime.h"
#include "gpu/gpu_context.h"
#include "world/world_store.h"

namespace kr {

namespace {

// Without a material table the count is 0.
SkyMaterials sky_materials(const MaterialState& m) { return {m.gpu_records, m.table ? m.table->size() : 0}; }

}  // namespace

SkySwitches sky_switches(const CoreSwitches& sw) { return {weather_switches(sw), sw.sky_open, sw.sky_grid}; }

CalendarDate local_date() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // The C library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

void run_sky_probes_step(SkyState& sky, GpuContext& g, void* probe_ptr, const PC& pc, const WorldStore& store,
                         const MaterialState& materials) {
    // Returning false leaves the cell alone, so the generated answer stands wherever the store has
    // none.
    const StoredCellLookup stored = [&store](int32_t x, int32_t y, uint32_t& cell) {
        const int32_t word = chunk_cell_at(store.chunks, x, y);
        if (word == kNoStoredCell) return false;
        cell = uint32_t(word);
        return true;
    };
    const Kernel& terrain = g.kernel(KernelId::terrain);
    run_sky_probes(sky.exposure, sky_materials(materials), [&](std::vector<CellProbe>& probes) {
        return probe_cells(probe_ptr, terrain, g, pc, stored, probes);
    });
}

void run_sky_step(SkyState& sky, const SkySources& src, RenderInputs& ri) {
    WeatherInputs w;
    w.tick_due = src.clock.tick_due;
    w.paused = src.clock.pause;
    w.switches = &src.switches.weather;
    w.world = src.entities.world.get();
    w.rng = &src.entities.rng;
    const Wak* wak = src.wak;
    // A missing archive or file reads as an empty text instead of an error. The callback copies
    // the pointer, so the archive itself must live as long as the callback is used.
    w.read_config = [wak] {
        std::vector<uint8_t> bytes;
        if (!wak || !wak->read(kWeatherConfigPath, bytes)) return std::string();
        return std::string(bytes.begin(), bytes.end());
    };
    if (!src.switches.weather.fixed_time) w.date = local_date();  // KR_TOD turns midsummer off
    // The weather advances before its floats and fog are copied, so the render sees this frame's
    // values.
    ri.time_of_day = advance_weather(sky.weather, w);
    ri.weather = sky.weather.floats;
    ri.fog_amount = sky.weather.fog_amount;

    const SkyFunctions functions = world_sky_functions();
    SkyGridInputs grid;
    // The grid inputs point at a local, so they must not be kept after this function returns.
    grid.functions = &functions;
    grid.cells = src.reads.cells_if_read();
    grid.cells_x = src.reads.cells_x;
    grid.cells_y = src.reads.cells_y;
    grid.materials = sky_materials(src.materials);
    grid.tick = src.clock.tick;
    grid.open = src.switches.open;
    grid.print = src.switches.print;
    update_sky_grid(sky.exposure, grid);
    // Taken after the update, so that the render gets the new grid.
    ri.sky_grid = sky.exposure.grid;
    ri.sky_grid_word = sky.grid_word;
}

}  // namespace kr

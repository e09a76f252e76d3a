/*
 * Connects the sky code to the rest of the engine. run_frame_sky_probes wraps the terrain kernel
 * and the stored chunks as callbacks for the probe step, and run_sky_frame copies the render's
 * sources into the input records of the weather and the grid. Both work on the same sky.exposure,
 * which carries state from one step to the other. Within run_sky_frame the weather goes first, and
 * its day fraction is returned unchanged.
 */
#include "sky/sky_frame.h"

#include <ctime>
#include <string>
#include <vector>

#include "data/wak.h"
#include "gpu/gpu_context.h"
#include "sky/sky_state.h"
#include "sky/sky_switches.h"
#include "world/world_store.h"

namespace kr {

CalendarDate local_date() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // tm counts years from 1900 and months from 0: tm_year 125 with tm_mon 5 is June 2025.
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

void run_frame_sky_probes(SkyState& sky, GpuContext& g, void* probe_ptr, const PC& pc, const WorldStore& store,
                          const SkyMaterials& materials) {
    const StoredCellLookup stored = [&store](int32_t x, int32_t y, uint32_t& cell) {
        const int32_t word = chunk_cell_at(store.chunks, x, y);
        // Returning false leaves cell unwritten, so the generated answer stands.
        if (word == kNoStoredCell) return false;
        cell = uint32_t(word);
        return true;
    };
    const Kernel& terrain = g.kernel(KernelId::terrain);
    run_sky_probes(sky.exposure, materials, [&](std::vector<CellProbe>& probes) {
        return probe_cells(probe_ptr, terrain, g, pc, stored, probes);
    });
}

double run_sky_frame(SkyState& sky, const SkySources& src, const SkySwitches& switches) {
    WeatherInputs w;
    w.tick_due = src.tick_due;
    w.paused = src.paused;
    w.switches = &switches.weather;
    w.world = src.world;
    w.rng = src.rng;
    const Wak* wak = src.wak;
    // The weather step calls this at most once per WeatherState; a null archive or a failed read
    // gives empty text, which leaves the defaults in place.
    w.read_config = [wak] {
        std::vector<uint8_t> bytes;
        if (!wak || !wak->read(kWeatherConfigPath, bytes)) return std::string();
        return std::string(bytes.begin(), bytes.end());
    };
    if (!switches.weather.fixed_time) w.date = local_date();  // KR_TOD turns midsummer off
    const double day_fraction = advance_weather(sky.weather, w);

    const SkyFunctions functions = world_sky_functions();
    SkyGridInputs grid;
    grid.functions = &functions;
    grid.cells = src.cells;
    grid.cells_x = src.cells_x;
    grid.cells_y = src.cells_y;
    grid.materials = src.materials;
    grid.tick = src.tick;
    grid.open = switches.open;
    grid.print = switches.print;
    update_sky_grid(sky.exposure, grid);
    return day_fraction;
}

}  // namespace kr

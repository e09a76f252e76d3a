/*
 * Checks the biome-map tiles under the window against the region table and prints those not
 * covered, staying silent while the list is unchanged.
 */
#include "world/window_report.h"

#include <cstdint>
#include <cstdio>

#include "world/world_store.h"

namespace kr {

void report_unloaded_tiles(WindowReport& report, const std::vector<uint32_t>& region_table, int view_x, int view_y,
                           const std::function<bool(int tile_x, int tile_y)>& has_biome) {
    std::string list;
    // The far edge is one cell past the window: view_x 0 checks columns 35 to 37.
    for (int ty = tile_of_y(view_y); ty <= tile_of_y(view_y + kViewH); ++ty)
        for (int tx = tile_of_x(view_x); tx <= tile_of_x(view_x + kViewW); ++tx)
            if (has_biome(tx, ty) && !world_mask_test(region_table, tx, ty))
                list += " (" + std::to_string(tx) + "," + std::to_string(ty) + ")";
    // Differs from the initial "", so a first call with nothing to list still prints.
    if (list.empty()) list = " none";
    if (list == report.last) return;
    report.last = list;
    std::printf("window view (%d,%d): tiles without a loaded area:%s\n", view_x, view_y, list.c_str());
}

}  // namespace kr

#pragma once
// The report of window tiles that have a biome but no loaded area.
#include <functional>
#include <string>
#include <vector>

namespace kr {

struct WindowReport {
    std::string last;  // the list printed last, "" before the first
};

// Prints "window view (x,y): tiles without a loaded area: ..." when the list
// of such tiles under the window differs from the one printed last.
void report_unloaded_tiles(WindowReport& report, const std::vector<uint32_t>& region_table, int view_x, int view_y,
                           const std::function<bool(int tile_x, int tile_y)>& has_biome);

}  // namespace kr

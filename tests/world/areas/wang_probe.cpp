// Prints the pixel hash of one fixed wang map, so that a test can compare two processes.
#include <cinttypes>
#include <cstdio>

#include "wang_fixture.h"
#include "world/wang_map.h"

int main() {
    kr::WangMapRequest r;
    r.seed = 123456;
    r.tileset_key = 0xc08040u * 256 + 255;
    r.width = 60;
    r.height = 40;
    r.cell_x = 36;
    r.cell_y = 15;
    r.colour_groups = {1, int32_t(0xffffff), 2, 0x807468, 0x706458};
    std::printf("%016" PRIx64 "\n", kr::test::image_hash(*kr::wang_map_cached(r, kr::test::cave_template())));
    return 0;
}

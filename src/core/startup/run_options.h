#pragma once
// The settings of one run: four come from the command line, the castprobe
// settings are fixed.
#include <cstdint>
#include <string>

namespace kr {

struct ArenaRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct RunOptions {
    int frames = -1;         // frame limit; the run is automated when >= 0
    double run_seconds = 0;  // wall-clock limit; 0 or less means none
    std::string shot;        // PNG written on the last frame; empty means none
    std::string world_file;  // world save file loaded at start-up and written at exit; empty means none
    bool gpu_lua = false;
    bool castprobe = false;
    uint32_t world_seed = 1729514036u;
    double spawn_x = 256, spawn_y = 760;
    int start_tile_x = 0, start_tile_y = 0;
    ArenaRect castprobe_arena;
    double tick_length = 1.0 / 60.0;
    float gravity_scale = 1.0f;
    int speed = 1;
    bool debug = false;

    bool automated() const { return frames >= 0; }
};

// Parses the list that rebuild_arguments made (index 0 the program, index 1
// the archive path).
RunOptions parse_options(int argc, const char* const* argv);

// Whether the run is automated; set once the options are parsed and read by
// the window layer.
bool automated_run();
void set_automated_run(bool automated);

}  // namespace kr

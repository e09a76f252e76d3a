/*
 * Turns a run's argument list into its RunOptions and holds the process-wide flag that says
 * whether the run is automated. Parsing starts from the struct's defaults and the gpu_lua switch,
 * then lets the arguments override them. It leaves the flag alone, so the caller passes the result
 * to set_automated_run itself.
 */
#include "core/startup/run_options.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/startup/core_switches.h"

namespace kr {

namespace {
// Relaxed access is enough because the flag stands alone: no other data is published through it.
std::atomic<bool> g_automated{false};
}

bool automated_run() { return g_automated.load(std::memory_order_relaxed); }
void set_automated_run(bool automated) { g_automated.store(automated, std::memory_order_relaxed); }

RunOptions parse_options(int argc, const char* const* argv) {
    RunOptions o;
    o.gpu_lua = core_switches().gpu_lua;
    for (int i = 2; i < argc; ++i) {
        const char* a = argv[i];
        // An option that needs a value but comes last matches no branch and is skipped, as unknown
        // words are.
        const bool has_value = i + 1 < argc;
        if (std::strcmp(a, "--frames") == 0 && has_value) {
            o.frames = std::atoi(argv[++i]);
        } else if (std::strcmp(a, "--run-seconds") == 0 && has_value) {
            o.run_seconds = std::atof(argv[++i]);
        } else if (std::strcmp(a, "--shot") == 0 && has_value) {
            o.shot = argv[++i];
        } else if (std::strcmp(a, "--world-file") == 0 && has_value) {
            o.world_file = argv[++i];
        } else if (std::strcmp(a, "--gpu-lua") == 0) {
            o.gpu_lua = true;
        } else if (std::strcmp(a, "--castprobe") == 0) {
            o.castprobe = true;
        }
    }
    // Castprobe: a generated world with a fixed seed, the player at a fixed
    // spot and the test props beside it.
    o.world_seed = 1729514036u;
    o.spawn_x = 256;
    o.spawn_y = 760;
    // With the fixed spawn this gives tile (35, 15): floor(256 / 512) + 35 and floor(760 / 512) +
    // 14.
    o.start_tile_x = int(std::floor(o.spawn_x / 512.0)) + 35;
    o.start_tile_y = int(std::floor(o.spawn_y / 512.0)) + 14;
    const int sx = int(o.spawn_x), sy = int(o.spawn_y);
    // The arena spans x -104 to 616 and y 480 to 780.
    o.castprobe_arena.x0 = sx - 360;
    o.castprobe_arena.x1 = sx + 360;
    o.castprobe_arena.y1 = sy + 20;
    o.castprobe_arena.y0 = o.castprobe_arena.y1 - 300;
    return o;
}

}  // namespace kr

// The teleport search on lavapipe: one attempt of a creature with a 10 x 10
// hit box, its 20 candidates and their 4,520 probes answered by the terrain
// kernel in one submit over the demo world's window, in milliseconds an
// attempt and in full-window copy passes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "behaviours/teleport_effects.h"
#include "copy_pass_timer.h"
#include "gpu_slots_fixture.h"
#include "terrain_region.h"

namespace {

using namespace kr;

// The creature at (100, 700) is thus 356 cells right of the window's corner and 228 below it.
constexpr int kViewX = -256, kViewY = 472;  // the demo's start window

// The target is built from slots, world, blocks and rng, so these must be declared before it. Its
// probe lambda captures this, so the object must not move; teleport_bench keeps it in a static.
struct TeleportBench {
    test::TerrainRegion world;
    test::SlotsFixture slots;
    TeleportBlockTable blocks;
    // The seed is fixed, but the generator isn't reset between attempts, so its sequence runs on
    // through them.
    std::mt19937 rng{2115932231u};
    size_t probes_asked = 0;
    TeleportTarget target{
        .slots = slots.slots,
        .materials = world.materials,
        .blocks = blocks,
        .rng = rng,
        .land = {.mask_set = [](int, int) { return true; }, .scenes_of = {}, .biome_at = {}},
        .probe =
            [this](std::vector<CellProbe>& probes) {
                probes_asked += probes.size();
                return probe_cells(
                    world.mapped.probePtr, world.g.kernel(KernelId::terrain), world.g, world.pc,
                    [](int32_t, int32_t, uint32_t&) { return false; }, probes);
            },
    };
    int bat = 0;
    std::unique_ptr<bench::CopyPassTimer> copy;

    // The window is generated before any attempt can probe it.
    TeleportBench() {
        world.load_region(35, 15);
        world.generate_window(kViewX, kViewY);
        bat = slots.add_entity(test::record_of_kind(EntityKind::walker, 100, 700));
        slots.world.add_component(bat, "HitboxComponent", {});
        copy = std::make_unique<bench::CopyPassTimer>(world.g);
    }
};

TeleportBench& teleport_bench() {
    static TeleportBench b;
    return b;
}

void BM_TeleportSearch4520Probes(benchmark::State& state) {
    TeleportBench& b = teleport_bench();
    double total_s = 0;
    int64_t found = 0;
    // The fixture outlives one call of the bench, and the library may call it several times, so
    // without this reset the probes of earlier calls would be counted in this call's average.
    b.probes_asked = 0;
    for (auto _ : state) {
        double x = 0, y = 0;
        const auto t0 = std::chrono::steady_clock::now();
        // The position passed here repeats the one in the creature's record, so the two must be
        // changed together.
        found += find_teleport_destination(b.target, b.bat, 100, 700, 40, 120, 0, x, y) ? 1 : 0;
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Wall time is reported because an attempt includes waiting for the kernel's submit, which
        // the calling thread's processor time would not fully show.
        state.SetIterationTime(s);
        total_s += s;
    }
    const double attempts = double(state.iterations());
    state.counters["probes"] = double(b.probes_asked) / attempts;
    state.counters["found"] = double(found) / attempts;
    // Milliseconds per attempt divided by the milliseconds of one copy pass. For example, 0.5 s
    // over 100 attempts is 5 ms each, and with a pass of 2 ms the counter shows 2.5.
    state.counters["copy_passes"] = total_s * 1e3 / attempts / b.copy->pass_ms(b.world.pc);
}
BENCHMARK(BM_TeleportSearch4520Probes)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

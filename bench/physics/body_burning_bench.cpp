// Bodies cut by the pixels they lost and loose cells: a tick's 256 burnt-pixel
// reports over ten bodies of 24 x 24 cut out and the bodies rebuilt from their
// islands (host side: no burn blocks copied), and process_loose_cells over an
// unchanged window that remembers 10,000 loose cells.
#include <benchmark/benchmark.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "bodies/burning_bodies.h"
#include "bodies/damage/body_world.h"
#include "bodies/loose_cells.h"
#include "physics/body_material_table.h"

namespace {

using namespace kr;

constexpr int kBodies = 10, kSide = 24;

void BM_UpdateBurningBodies256Reports(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<test::BodyWorld>();
        const int wood = w->material("wood", {}, kMatKindStatic);
        std::vector<int> records;
        for (int b = 0; b < kBodies; ++b) {
            const int slot = w->body(kSide, kSide, test::solid_image(kSide, kSide), float(40 + 40 * b), 100, true, wood);
            records.push_back(w->bodies_of(slot).front());
        }
        // A row of pixels of each body burns through, flagged to go at once.
        for (int k = 0; k < int(kBurntReportsMax); ++k) {
            const uint32_t at = kBurntReportsByte / 4 + 4 * uint32_t(k);
            w->f.ctrl[at] = std::bit_cast<float>(records[size_t(k % kBodies)]);
            w->f.ctrl[at + 1] = std::bit_cast<float>(12 * kSide + k / kBodies);
            w->f.ctrl[at + 2] = std::bit_cast<float>(1);
        }
        w->f.ctrl[kBurntReportCountByte / 4] = std::bit_cast<float>(int(kBurntReportsMax));
        std::vector<std::string> files;
        BurningBodies burning{w->f.slots, w->uploads, w->physics, w->materials, w->deaths, w->rng, files, {}, {}};
        w->f.frame = 5;
        state.ResumeTiming();
        update_burning_bodies(burning);
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UpdateBurningBodies256Reports)->Unit(benchmark::kMillisecond);

void BM_ProcessLooseCellsUnchangedWindow(benchmark::State& state) {
    test::BodyWorld w;
    w.material("brick_loose", {}, 0);
    const int brick = w.material("brick", {{"convert_to_box2d_material", "brick_loose"}}, kMatKindStatic);
    w.physics.loose_targets = build_body_material_table(w.materials);
    for (int y = 200; y < 300; ++y)
        for (int x = 300; x < 400; ++x) w.cell(x, y) = uint32_t(brick);
    LooseCellsTick t{{w.cells.data(), 0, 0, &w.materials, w.records, &w.physics.material_textures},
                     0,
                     0,
                     &w.f.world,
                     w.physics,
                     &w.f.slots,
                     &w.uploads,
                     nullptr,
                     w.rng,
                     false};
    process_loose_cells(t);
    for (auto _ : state) process_loose_cells(t);
    state.counters["remembered"] = double(w.physics.loose_cells.queue.size());
}
BENCHMARK(BM_ProcessLooseCellsUnchangedWindow)->Unit(benchmark::kMillisecond);

}  // namespace

// Damage to bodies on the host: a blast of radius 8, 32 and 64 over ten
// 24 x 24 wood bodies lying round its centre on a floor of rock, charring in
// the ring of a stain radius 0; and a 128 x 128 body turned by 0.3 written
// back into the empty cells of the window and the world store.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "lua/random_unit.h"
#include "physics/body_blast.h"
#include "physics/body_cells.h"
#include "physics/body_damage/body_world.h"
#include "world/world_store.h"

namespace {

using namespace kr;

void BM_BodyBlast(benchmark::State& state) {
    // The context built below holds pointers into this world, and its particle callback captures
    // the world by reference, so w must outlive every blast.
    test::BodyWorld w;
    const int rock = w.material("rock", 0xff505050u, kMatKindStatic, {{"hp", "300"}, {"durability", "12"}});
    const int wood = w.material("wood", 0xff806040u, kMatKindStatic, {{"hp", "40"}});
    for (int y = 540; y < 576; ++y)
        for (int x = 0; x < 1024; ++x) w.cell(x, y) = uint32_t(rock);
    const double cx = 500.5, cy = 500.5;
    // Two rows of five bodies, 26 px apart both ways, which leaves 2 px between 24 px neighbours.
    // Body 1 is placed at (448.5, 487.5) and body 10 at (552.5, 513.5).
    for (int i = 0; i < 10; ++i) w.body(1 + i, cx + (i % 5 - 2) * 26, cy + (i / 5 == 0 ? -13 : 13), 24, 24, wood);
    // The fixed seed repeats the same random sequence on every run. It is not reseeded between
    // passes, so successive blasts continue the sequence instead of replaying it.
    std::mt19937 rng(7);
    BodyBlastContext c;
    c.random_unit = [&rng] { return random_unit(rng); };
    c.bodies = &w.table;
    c.ents = w.ents;
    c.slot_entities = &w.slot_entities;
    c.entity_table = &w.entities;
    c.body_tables = &w.tables;
    c.materials = &w.materials;
    c.cells = w.cells.data();
    c.material_records = w.records;
    // Atlas writes are dropped, so the time covers no texture update.
    c.write_atlas_word = [](uint64_t, uint32_t) {};
    c.removals = &w.removals;
    c.push_particle = [&w](const ParticleRequest& r) {
        // Requests beyond the limit are discarded, which bounds the list within one blast.
        if (w.particles.size() < kParticleRequestsMax) w.particles.push_back(r);
    };
    const double radius = double(state.range(0));
    size_t removed = 0;
    for (auto _ : state) {
        body_blast(c, cx, cy, radius, 100, 20000, 0);
        state.PauseTiming();
        removed = 0;
        // The pending removals are lists of pixels per body, and their sizes add up to the pixels
        // taken by this blast alone.
        for (const auto& [body, pixels] : w.removals.pending) removed += pixels.size();
        // Removals and particles are emptied off the clock. Left in place, old pixels would be
        // counted again and a full particle list would refuse new requests.
        w.removals = {};
        w.particles.clear();
        state.ResumeTiming();
    }
    state.counters["pixels_removed"] = double(removed);
}
BENCHMARK(BM_BodyBlast)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_WriteBodyCells(benchmark::State& state) {
    test::BodyWorld w;
    const int wood = w.material("wood", 0xff806040u, kMatKindStatic);
    const std::vector<uint32_t> pixels(size_t(128) * 128, 0xff846444u);
    BodyImageCells image;
    image.pixels = pixels.data();
    image.width = image.height = 128;
    // Half of 128, so the origin is the middle of the image.
    image.origin_x = image.origin_y = 64;
    image.x = 500;
    image.y = 300;
    image.angle = 0.3;
    image.material_a = image.material_b = wood;
    // The store outlives the loop: only the first pass meets an empty one, and later passes write
    // the same coordinates again.
    WorldStore store;
    // The probe looks at the same cell array that the writer fills.
    const BodyCellProbe probe{w.cells.data(), 0, 0};
    int written = 0;
    for (auto _ : state) {
        // A new writer for each pass keeps its count from running on over the passes.
        BodyCellWriter writer;
        writer.material_records = w.records;
        writer.cells = w.cells.data();
        writer.store_cell = [&store](int x, int y, int32_t word) { store_world_cell(store, x, y, word); };
        write_body_cells(image, probe, writer);
        state.PauseTiming();
        written = writer.written;
        // Only empty cells take pixels, so the window must be emptied again or the next pass would
        // find its places occupied.
        std::fill(w.cells.begin(), w.cells.end(), 0u);
        state.ResumeTiming();
    }
    state.counters["cells_written"] = written;
}
BENCHMARK(BM_WriteBodyCells)->Unit(benchmark::kMicrosecond);

}  // namespace

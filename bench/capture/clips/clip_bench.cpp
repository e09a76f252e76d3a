// The clip ring's compression of one 1,280 x 720 frame and its decompression,
// a clip folder of 240 such frames, and a world file of 1,000 chunks saved
// and loaded. One core: the codec runs with its default single thread, but
// for the world file, which sets 4 as the engine does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "../../../tests/scratch_folder.h"
#include "../clip_bench_frames.h"
#include "capture/clip_folder.h"
#include "capture/world_file.h"

namespace {

using clip_bench::compressed;
using clip_bench::world_like_frame;

void BM_CompressFrame(benchmark::State& state) {
    const auto pixels = world_like_frame(1);
    size_t bytes = 0;
    // The time covers all of compressed(): allocating the frame and its buffer, taking the codec's
    // lock and setting the compressor, as well as the compression. The pixels don't change, so the
    // last size stands for every iteration.
    for (auto _ : state) bytes = compressed(pixels, 0)->data.size();
    state.counters["compressed_bytes"] = double(bytes);
}
BENCHMARK(BM_CompressFrame)->Unit(benchmark::kMillisecond);

void BM_DecompressFrame(benchmark::State& state) {
    const auto frame = compressed(world_like_frame(2), 0);
    // The output vector is kept across iterations, so its memory can be reused.
    std::vector<uint8_t> out;
    for (auto _ : state) benchmark::DoNotOptimize(frame->decompress(out));
}
BENCHMARK(BM_DecompressFrame)->Unit(benchmark::kMillisecond);

void BM_ClipFolder240(benchmark::State& state) {
    kr::ClipSnapshot frames;
    // Eight different pictures repeat through the 240 frames, but each frame is compressed into
    // its own buffer. The times are 1/60 s apart, so the last is at about 3,983 ms. None of this
    // is timed.
    for (int i = 0; i < 240; ++i) frames.push_back(compressed(world_like_frame(unsigned(i % 8)), i * 1000.0 / 60));
    const kr::test::ScratchFolder scratch("kr_clip_bench");
    int k = 0;
    for (auto _ : state) {
        // Each iteration writes to a new numbered folder, so it never meets the files of an
        // earlier one.
        const auto dir = scratch.path() / std::to_string(k++);
        std::filesystem::create_directories(dir);
        kr::write_clip_folder(frames, dir.string());
    }
}
BENCHMARK(BM_ClipFolder240)->Unit(benchmark::kSecond)->Iterations(1);

kr::ChunkCells thousand_chunks() {
    kr::ChunkCells chunks;
    std::mt19937 rng(3);
    for (int k = 0; k < 1000; ++k) {
        // The keys fill a grid of 40 columns and 25 rows, so all 1,000 are distinct and no chunk
        // overwrites another.
        std::vector<int32_t>& c = chunks[kr::chunk_key(k % 40, k / 40)];
        c.resize(kr::kChunkCellCount);
        // The low bits hold a value from 0 to 8 that changes with each row of 64 cells, and bits
        // 16 and 17 hold random noise. With k 5 and i 130 the row is 2, so the value is 7; a
        // random 3 makes the cell 196615.
        for (int i = 0; i < kr::kChunkCellCount; ++i) c[size_t(i)] = int32_t((i / 64 + k) % 9 | (rng() % 4) << 16);
    }
    return chunks;
}

void BM_WorldFileSave1000(benchmark::State& state) {
    const kr::ChunkCells chunks = thousand_chunks();
    const kr::test::ScratchFolder scratch("kr_world_bench");
    const std::string path = (scratch.path() / "w.bin").string();
    // The path stays the same, so from the second iteration on the save meets the file of the one
    // before.
    for (auto _ : state) benchmark::DoNotOptimize(kr::save_world_file(chunks, path, 7));
}
BENCHMARK(BM_WorldFileSave1000)->Unit(benchmark::kMillisecond);

void BM_WorldFileLoad1000(benchmark::State& state) {
    const kr::test::ScratchFolder scratch("kr_world_bench");
    const std::string path = (scratch.path() / "w.bin").string();
    // The file is written once before the timing, with the same last argument, 7, that the load
    // passes.
    kr::save_world_file(thousand_chunks(), path, 7);
    for (auto _ : state) {
        // A new map for each iteration makes every load start from empty; freeing the map is part
        // of the time.
        kr::ChunkCells chunks;
        benchmark::DoNotOptimize(kr::load_world_file(chunks, path, 7));
    }
}
BENCHMARK(BM_WorldFileLoad1000)->Unit(benchmark::kMillisecond);

}  // namespace

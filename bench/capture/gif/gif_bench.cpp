// Cost of exporting one 480 x 270 clip frame: palette, index mapping, LZW, hashing.
#include "capture/gif_palette.h"
#include "capture/gif_writer.h"
#include "capture/sha256.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Times the stages of a GIF export separately: per-frame palette, shared palette over eight
// frames, LZW, whole-frame write and SHA-256. Inputs are built before each timing loop, from fixed
// seeds or a constant fill, so generating them costs no measured time and repeated runs process
// the same bytes.
constexpr int kWidth = 480, kHeight = 270;

// Gradients with some noise, like a frame of the falling-sand world.
std::vector<uint8_t> world_like_frame(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = rgb.data() + 3 * (size_t(y) * kWidth + x);
            // One offset of 0 to 23 is shared by the three channels, so the noise shifts
            // brightness more than hue.
            const int n = int(rng() % 24);
            // The mask wraps instead of clamping: at x = 479 the gradient is 254, and n = 23 gives
            // 277, stored as 21.
            p[0] = uint8_t((x * 255 / kWidth + n) & 0xFF);
            p[1] = uint8_t((y * 255 / kHeight + n) & 0xFF);
            p[2] = uint8_t(((x + y) / 3 + n) & 0xFF);
        }
    return rgb;
}

void BM_FramePalette(benchmark::State& state) {
    const auto rgb = world_like_frame(1);
    kr::GifPalette palette;
    for (auto _ : state) {
        kr::build_frame_palette(palette, rgb.data(), size_t(kWidth) * kHeight);
        benchmark::DoNotOptimize(palette.count);
    }
}
BENCHMARK(BM_FramePalette)->Unit(benchmark::kMillisecond);

void BM_GlobalPalette8Frames(benchmark::State& state) {
    std::vector<std::vector<uint8_t>> frames;
    // The seeds change only the noise; the gradients are the same in all eight frames.
    for (unsigned i = 0; i < 8; ++i) frames.push_back(world_like_frame(i));
    kr::GifPalette palette;
    for (auto _ : state) {
        kr::build_global_palette(palette, frames, kWidth, kHeight);
        benchmark::DoNotOptimize(palette.count);
    }
}
BENCHMARK(BM_GlobalPalette8Frames)->Unit(benchmark::kMillisecond);

void BM_LzwEncode(benchmark::State& state) {
    const auto rgb = world_like_frame(2);
    kr::GifPalette palette;
    kr::build_global_palette(palette, {rgb}, kWidth, kHeight);
    std::vector<uint8_t> indices(size_t(kWidth) * kHeight);
    for (size_t i = 0; i < indices.size(); ++i) {
        const uint8_t* p = rgb.data() + 3 * i;
        // The map is indexed by the top five bits of each channel: (255, 128, 8) becomes 31 * 1024
        // + 16 * 32 + 1 = 32257.
        indices[i] = palette.map[(p[0] >> 3) * 1024 + (p[1] >> 3) * 32 + (p[2] >> 3)];
    }
    std::vector<uint8_t> out;
    for (auto _ : state) {
        // Clearing keeps the capacity, so later iterations can reuse the storage.
        out.clear();
        kr::lzw_encode(indices.data(), indices.size(), out);
        benchmark::DoNotOptimize(out.data());
    }
    // Throughput counts input indices, 129,600 bytes per iteration, not compressed output.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(indices.size()));
}
BENCHMARK(BM_LzwEncode)->Unit(benchmark::kMillisecond);

// A whole frame with its own palette and dither, written to /dev/null.
void BM_WriteFrameLocalPalette(benchmark::State& state) {
    const auto rgb = world_like_frame(3);
    kr::GifWriter writer;
    writer.open("/dev/null", kWidth, kHeight, nullptr);
    kr::GifPalette palette;
    for (auto _ : state) {
        // The palette is rebuilt inside the loop, so its cost is part of this figure.
        kr::build_frame_palette(palette, rgb.data(), size_t(kWidth) * kHeight);
        writer.write_frame(rgb.data(), 2, &palette, 4);
    }
    writer.finish();
}
BENCHMARK(BM_WriteFrameLocalPalette)->Unit(benchmark::kMillisecond);

void BM_Sha256(benchmark::State& state) {
    const std::vector<uint8_t> data(4 << 20, 0x5A);
    for (auto _ : state) {
        // A new hasher each iteration keeps every digest to the same 4 MiB.
        kr::Sha256 h;
        h.update(data.data(), data.size());
        benchmark::DoNotOptimize(h.finish());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond);

}  // namespace

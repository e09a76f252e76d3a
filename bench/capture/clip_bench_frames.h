#pragma once
// Clip frames for the capture benches: 1,280 x 720 pictures of bands of
// material colours with a random grain of 12 levels, compressed as the clip
// recorder compresses them (2.1 MB of their 3.7 MB).
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include "capture/clip_codec.h"
#include "capture/clip_frame.h"

namespace clip_bench {

constexpr int kWidth = 1280, kHeight = 720;

// Blue-green-red-alpha pixels of bands of material colours with grain, like a
// picture of the falling-sand world.
inline std::vector<uint8_t> world_like_frame(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> p(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* px = &p[(size_t(y) * kWidth + x) * 4];
            const int band = ((y + (x / 37) * 3) / 48) % 5, grain = int(rng() % 12);
            px[0] = uint8_t(40 + band * 30 + grain);
            px[1] = uint8_t(90 + band * 17 + grain);
            px[2] = uint8_t(150 - band * 20 + grain);
            px[3] = 255;
        }
    return p;
}

inline std::shared_ptr<kr::ClipFrame> compressed(const std::vector<uint8_t>& pixels, double ms) {
    auto f = std::make_shared<kr::ClipFrame>();
    f->width = kWidth;
    f->height = kHeight;
    f->info.ms = ms;
    const int32_t size = int32_t(pixels.size());
    f->data.resize(size_t(size) + 32);
    std::lock_guard lock(kr::clip_codec_mutex);
    kr::blosc2_init();
    kr::blosc1_set_compressor("zstd");
    f->data.resize(size_t(kr::blosc2_compress(1, 1, 4, pixels.data(), size, f->data.data(), size + 32)));
    return f;
}

}  // namespace clip_bench

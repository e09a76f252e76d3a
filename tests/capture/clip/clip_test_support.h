#pragma once
// Helpers of the clip tests: pictures of known bytes and waiting for the
// compressor.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "capture/clip_codec.h"
#include "capture/clip_frame.h"

namespace clip_test {

// Blue-green-red-alpha pixels whose bytes follow their position, so that a
// halving or a mix-up of rows shows.
inline std::vector<uint8_t> patterned(int width, int height, uint32_t seed = 1) {
    std::vector<uint8_t> p(size_t(width) * height * 4);
    std::mt19937 rng(seed);
    for (auto& b : p) b = uint8_t(rng());
    return p;
}

// Waits until the condition holds (the compressor runs on its own thread);
// false after a minute.
inline bool wait_until(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// A stored frame of the given pixels, compressed as the recorder does.
inline std::shared_ptr<const kr::ClipFrame> make_frame(const std::vector<uint8_t>& pixels, int width, int height,
                                                       const kr::ClipFrameInfo& info = {}) {
    auto f = std::make_shared<kr::ClipFrame>();
    f->width = width;
    f->height = height;
    f->info = info;
    f->data.resize(pixels.size() + 32);
    kr::blosc2_init();
    kr::blosc1_set_compressor("zstd");
    const int n = kr::blosc2_compress(1, 1, 4, pixels.data(), int32_t(pixels.size()), f->data.data(),
                                      int32_t(f->data.size()));
    f->data.resize(n > 0 ? size_t(n) : 0);
    return f;
}

}  // namespace clip_test

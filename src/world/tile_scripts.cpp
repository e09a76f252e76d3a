/*
 * Runs the scripts of a map tile once per seed and cell, and spreads indexed work over a limited
 * number of threads. The first caller of tile_scripts_of puts a shared future in the memo and runs
 * the scripts itself; later callers get that future, which may still be unfinished.
 * gather_tile_scripts does not use the memo and shares only the running-thread count between
 * calls.
 */
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <tuple>

#include "world/chunk_scripts.h"

namespace kr {

namespace {

std::mutex& memo_lock() {
    static std::mutex m;
    return m;
}

std::atomic<int32_t> g_tile_script_threads{0};

}  // namespace

TileScriptsFuture tile_scripts_of(const Wak& archive, const BiomeMap& map, uint32_t seed, int32_t cx, int32_t cy,
                                  bool markers) {
    static std::map<std::tuple<uint32_t, int32_t, int32_t>, TileScriptsFuture> memo;
    const auto key = std::make_tuple(seed, cx, cy);
    std::promise<std::shared_ptr<const TileScripts>> promise;
    {
        std::lock_guard<std::mutex> hold(memo_lock());
        auto it = memo.find(key);
        if (it != memo.end()) return it->second;
        memo.emplace(key, promise.get_future().share());
    }
    auto scripts = std::make_shared<TileScripts>();
    try {
        scripts->ran = run_chunk_scripts(archive, map, seed, cx, cy, scripts->result, nullptr, markers, true);
    } catch (...) {
        // A failure is stored as a result too, so waiting callers are released instead of hanging.
        scripts->ran = false;
    }
    std::lock_guard<std::mutex> hold(memo_lock());
    promise.set_value(std::move(scripts));
    return memo.at(key);
}

int32_t tile_script_threads_running() { return g_tile_script_threads.load(); }

void gather_tile_scripts(size_t count, const std::function<void(size_t index)>& body) {
    if (count == 0) return;
    const int32_t cap = int32_t(std::max(2u, std::thread::hardware_concurrency())) - 1;
    std::atomic<size_t> next{0};
    auto loop = [&] {
        for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) body(i);
    };
    std::vector<std::thread> extra;
    const size_t wanted = std::min<size_t>(count, 16) - 1;
    for (size_t t = 0; t < wanted; ++t) {
        // The slot is taken first and given back if over the cap, so calls running at once cannot
        // start more threads than the cap between them.
        if (g_tile_script_threads.fetch_add(1) >= cap) {
            g_tile_script_threads.fetch_sub(1);
            break;
        }
        extra.emplace_back([&] {
            loop();
            g_tile_script_threads.fetch_sub(1);
        });
    }
    loop();
    // Joined before returning, as the threads use this call's locals by reference.
    for (std::thread& t : extra) t.join();
}

}  // namespace kr

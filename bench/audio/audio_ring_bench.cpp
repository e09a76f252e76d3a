// The per-command cost of the audio ring on both sides, and reading a full event list.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "audio/audio_event_list.h"
#include "audio/audio_ring.h"

namespace {

// Each bench gets its own block, initialised once before its timing loop, so none of them starts
// on commands or paths that another bench left behind.
std::unique_ptr<kr::AudioBlock> fresh_block() {
    auto block = std::make_unique<kr::AudioBlock>();
    kr::audio_block_init(*block);
    return block;
}

void BM_RingPushThenTake(benchmark::State& state) {
    auto block = fresh_block();
    kr::AudioCommand command;
    for (auto _ : state) {
        // One push is followed at once by one take, so the ring goes back to empty after each
        // iteration and its depth doesn't grow with the iteration count.
        kr::audio_ring_push(*block, 1, 0, 10.0f, 20.0f, 0.0f, 0.5f, "event:/ui/item_equipped");
        kr::audio_ring_take(*block, command);
        benchmark::DoNotOptimize(command);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RingPushThenTake);

void BM_RingFillAndDrain(benchmark::State& state) {
    auto block = fresh_block();
    kr::AudioCommand command;
    for (auto _ : state) {
        // The drain below runs until audio_ring_take returns false, so the next fill starts on an
        // empty ring again.
        for (std::uint32_t i = 0; i < kr::kAudioRingSize; ++i)
            kr::audio_ring_push(*block, 3, static_cast<std::int32_t>(i), 1.0f, 2.0f, 0.0f, 0.0f, {});
        while (kr::audio_ring_take(*block, command)) benchmark::DoNotOptimize(command);
    }
    state.SetItemsProcessed(state.iterations() * kr::kAudioRingSize);
}
BENCHMARK(BM_RingFillAndDrain);

void BM_ParseFullEventList(benchmark::State& state) {
    auto block = fresh_block();
    kr::AudioEventListWriter writer(*block);
    // The body is empty because the condition does the work: append returns false once a path is
    // refused, and that ends the loop.
    for (int i = 0; writer.append("event:/creatures/demo_creature_" + std::to_string(i) + "/notice_player"); ++i) {
    }
    writer.finish();
    std::size_t paths = 0;
    for (auto _ : state) {
        auto list = kr::parse_audio_event_list(*block);
        paths = list.size();
        benchmark::DoNotOptimize(list);
    }
    // The block isn't written during the timing, so the last parse's count holds for every
    // iteration and the rate comes out per path.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * paths));
}
BENCHMARK(BM_ParseFullEventList);

}  // namespace

/*
 * Names the profiler's GPU sections and counters, then fills them by the same indices frame by
 * frame. Set-up has to come first, since the stores pass only numbers and the names give them
 * meaning. The counters arrive in two parts, and the GPU sections only as far as last frame's
 * stamps could be read.
 */
#include "core/diagnostics/frame_counters.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kr {

void set_up_frame_profiler(FrameProfiler& profiler, const char* perf_auto) {
    std::vector<std::string> gpu_names;
    for (const GpuInterval& interval : kGpuIntervals) gpu_names.emplace_back(interval.name);
    profiler.set_gpu_section_names(std::move(gpu_names));
    profiler.set_counter_names(std::vector<std::string>(kFrameCounterNames.begin(), kFrameCounterNames.end()));
    if (perf_auto) profiler.set_slow_threshold(std::strtod(perf_auto, nullptr));
}

// Index 3 is left out because store_contact_count fills it at another stage. The other indices
// must follow the order of kFrameCounterNames.
void store_frame_counters(FrameProfiler& profiler, const FrameCounters& c) {
    profiler.set_count(0, c.entity_slots);
    profiler.set_count(1, c.runtime_entities);
    profiler.set_count(2, c.rigid_bodies);
    profiler.set_count(4, c.projectiles);
    profiler.set_count(5, c.sprite_instances);
    profiler.set_count(6, c.tick_ran ? 1 : 0);
    profiler.set_count(7, c.entity_lights);
}

void store_contact_count(FrameProfiler& profiler, int contacts) { profiler.set_count(kContactsCounter, contacts); }

int count_live_projectiles(const void* records, size_t count, size_t record_bytes) {
    constexpr size_t kSerialOffset = 60;
    // A record must reach past the serial, so a stride below 64 bytes counts as no projectiles.
    // The copy below avoids an unaligned read.
    if (!records || record_bytes < kSerialOffset + sizeof(uint32_t)) return 0;
    const auto* bytes = static_cast<const unsigned char*>(records);
    int live = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t serial;
        std::memcpy(&serial, bytes + i * record_bytes + kSerialOffset, sizeof serial);
        if (serial != 0) ++live;
    }
    return live;
}

void store_gpu_sections(FrameProfiler& profiler, const GpuIntervals& intervals, const GpuStampsRead& read,
                        bool generated_world) {
    if (!read.main) return;
    const auto store = [&](int first, int last) {
        for (int i = first; i <= last; ++i) profiler.set_gpu_section(i, static_cast<float>(intervals[i]));
    };
    store(0, 7);
    if (read.render) store(14, 17);
    if (generated_world && read.fx) store(8, 13);
}

// Frame 0 is due, then 8, 16 and so on.
bool pass_stamps_due(bool every_frame, int frames_drawn) {
    return every_frame || frames_drawn % kPassStampFrames == 0;
}

std::optional<float> gpu_frame_total(const std::array<uint64_t, kPassStampsWritten>* pass_stamps,
                                     const std::array<uint64_t, 2>* frame_stamps, double period_ns) {
    // The stamps are unsigned, so a reversed pair would wrap to a huge time; the callers compare
    // them first. For example, 2,000,000 ticks of 1 ns give 2 ms.
    const auto ms = [&](uint64_t from, uint64_t to) {
        return static_cast<float>(static_cast<double>(to - from) * period_ns * 1e-6);
    };
    if (pass_stamps) {
        const auto& s = *pass_stamps;
        // Stamps out of order don't end the search: the two-stamp pair is tried next.
        if (s[17] >= s[0] && s[8] >= s[7]) return ms(s[0], s[17]) + ms(s[7], s[8]);
    }
    if (frame_stamps && (*frame_stamps)[1] >= (*frame_stamps)[0]) return ms((*frame_stamps)[0], (*frame_stamps)[1]);
    return std::nullopt;
}

}  // namespace kr

/*
 * Measures how long each frame and its named sections take and keeps the results in a ring.
 * begin_frame closes the open record into the ring and starts a new one; between two such calls,
 * enter_section charges the elapsed time to the section being left, and the setters fill in the
 * same open record. Time before the first section of a frame counts in its total but in no
 * section. ProfiledStage wraps a label and remembers its id, so that entering a stage needs no
 * search by name.
 */
#include "capture/frame_profiler.h"

#include <cstring>

namespace kr {

namespace {

// Milliseconds in single precision from the nanosecond count.
float ms_between(FrameProfiler::Clock::time_point from, FrameProfiler::Clock::time_point to) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
    return static_cast<float>(ns) / 1000000.0f;
}

constexpr auto kSlowReportGap = std::chrono::seconds(10);

}  // namespace

FrameProfiler::FrameProfiler(Clock::time_point now)
    : ring_(kProfilerFrames),
      frame_start_(now),
      section_start_(now),
      // So that the first slow frame can raise the flag at once.
      last_slow_report_(now - std::chrono::seconds(3600)) {}

void FrameProfiler::charge_section(Clock::time_point now) {
    if (current_section_ >= 0 && current_section_ < kCpuSections)
        open_record_.cpu_ms[current_section_] += ms_between(section_start_, now);
}

void FrameProfiler::begin_frame(int frame, Clock::time_point now) {
    // The first call has no frame to close.
    if (record_open_) {
        charge_section(now);
        open_record_.total_ms = ms_between(frame_start_, now);
        ring_[frames_recorded_ % kProfilerFrames] = open_record_;
        ++frames_recorded_;
        // After a report, further slow frames leave the flag alone until more than 10 seconds have
        // passed, so a slow stretch does not raise it on each frame.
        if (slow_threshold_ms_ > 0 && static_cast<double>(open_record_.total_ms) > slow_threshold_ms_ &&
            now - last_slow_report_ > kSlowReportGap) {
            slow_flag_ = true;
            last_slow_report_ = now;
        }
    }
    open_record_ = FrameRecord{};
    open_record_.frame = frame;
    frame_start_ = now;
    section_start_ = now;
    current_section_ = -1;
    record_open_ = true;
}

void FrameProfiler::enter_section(int id, Clock::time_point now) {
    charge_section(now);
    section_start_ = now;
    current_section_ = id;
}

int FrameProfiler::section_id(const char* label) {
    const size_t length = std::strlen(label);
    for (size_t i = 0; i < section_names_.size(); ++i) {
        const std::string& name = section_names_[i];
        if (name.size() == length && std::memcmp(name.data(), label, length) == 0) return static_cast<int>(i);
    }
    // With all 64 slots taken, an unknown label shares the last one and its name is not stored.
    if (section_names_.size() >= static_cast<size_t>(kCpuSections)) return kCpuSections - 1;
    section_names_.emplace_back(label, length);
    return static_cast<int>(section_names_.size() - 1);
}

void FrameProfiler::set_gpu_section(int index, float ms) {
    if (index < 0 || index >= kGpuSections) return;
    open_record_.gpu_section_ms[index] = ms;
    open_record_.gpu_timed = true;
}

void FrameProfiler::set_count(int index, int value) {
    if (index >= 0 && index < kProfilerCounters) open_record_.counts[index] = value;
}

bool FrameProfiler::take_slow_flag() {
    const bool was = slow_flag_;
    slow_flag_ = false;
    return was;
}

std::vector<FrameRecord> FrameProfiler::recent_frames() const {
    const uint64_t n = frames_recorded_ < static_cast<uint64_t>(kProfilerFrames) ? frames_recorded_ : kProfilerFrames;
    std::vector<FrameRecord> frames;
    frames.reserve(n);
    // With 1300 frames recorded, i runs from 100 to 1299: slots 100 to 1199, then 0 to 99.
    for (uint64_t i = frames_recorded_ - n; i < frames_recorded_; ++i) frames.push_back(ring_[i % kProfilerFrames]);
    return frames;
}

void ProfiledStage::enter(FrameProfiler& profiler, FrameProfiler::Clock::time_point now) {
    if (profiler_ != &profiler) {
        id_ = profiler.section_id(label_);
        profiler_ = &profiler;
    }
    profiler.enter_section(id_, now);
}

}  // namespace kr

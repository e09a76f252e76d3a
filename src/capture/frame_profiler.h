#pragma once
// The per-frame CPU profiler: named CPU sections the frame loop enters at the
// start of each stage, the GPU intervals of last frame, the wait for the GPU
// and a few counters, kept for the last 1200 frames. Main thread only.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kr {

inline constexpr int kProfilerFrames = 1200;
inline constexpr int kCpuSections = 64;
inline constexpr int kGpuSections = 20;
inline constexpr int kProfilerCounters = 12;

// One frame; all zero when fresh.
struct FrameRecord {
    int32_t frame = 0;                                 // the frame number given to begin_frame
    float total_ms = 0;                                // begin_frame to the next begin_frame
    float wait_ms = 0;                                 // sum of add_wait
    float gpu_ms = 0;                                  // GPU time of the latest finished frame
    std::array<float, kCpuSections> cpu_ms{};          // by section id
    std::array<float, kGpuSections> gpu_section_ms{};  // by GPU section index
    bool gpu_timed = false;                            // set_gpu_section gave a GPU section
    std::array<int32_t, kProfilerCounters> counts{};   // by counter index
};

class FrameProfiler {
public:
    using Clock = std::chrono::steady_clock;

    // The instant may be given so that tests can drive the clock; every
    // timed operation has a form that takes it.
    explicit FrameProfiler(Clock::time_point now = Clock::now());

    // Closes the open frame into the ring (when one is open) and opens a
    // fresh record for `frame`.
    void begin_frame(int frame) { begin_frame(frame, Clock::now()); }
    void begin_frame(int frame, Clock::time_point now);

    // Charges the running section and makes `id` the running one. Ids outside
    // 0..63 (-1 included) are accepted but never charged.
    void enter_section(int id) { enter_section(id, Clock::now()); }
    void enter_section(int id, Clock::time_point now);

    // The id of a label, registered on first use; the 65th and later labels
    // share slot 63. Callers look each label up once (see ProfiledStage).
    int section_id(const char* label);

    void set_slow_threshold(double ms) { slow_threshold_ms_ = ms; }
    void set_gpu_section_names(std::vector<std::string> names) { gpu_section_names_ = std::move(names); }
    void set_counter_names(std::vector<std::string> names) { counter_names_ = std::move(names); }

    void add_wait(float ms) { open_record_.wait_ms += ms; }
    void set_gpu_total(float ms) { open_record_.gpu_ms = ms; }
    // Indices outside 0..19 are ignored.
    void set_gpu_section(int index, float ms);
    // Indices outside 0..11 are ignored.
    void set_count(int index, int value);

    // Whether a slow frame was closed since the last call; clears the flag.
    bool take_slow_flag();

    const std::vector<FrameRecord>& ring() const { return ring_; }
    uint64_t frames_recorded() const { return frames_recorded_; }
    const FrameRecord& open_record() const { return open_record_; }
    const std::vector<std::string>& section_names() const { return section_names_; }
    const std::vector<std::string>& gpu_section_names() const { return gpu_section_names_; }
    const std::vector<std::string>& counter_names() const { return counter_names_; }

    // The records of the last min(frames_recorded, 1200) closed frames, oldest first.
    std::vector<FrameRecord> recent_frames() const;

private:
    void charge_section(Clock::time_point now);

    std::vector<FrameRecord> ring_;
    uint64_t frames_recorded_ = 0;
    FrameRecord open_record_;
    bool record_open_ = false;
    bool slow_flag_ = false;
    int current_section_ = -1;
    double slow_threshold_ms_ = 0;  // 0 = no slow-frame detection
    Clock::time_point frame_start_;
    Clock::time_point section_start_;
    Clock::time_point last_slow_report_;
    std::vector<std::string> section_names_;
    std::vector<std::string> gpu_section_names_;
    std::vector<std::string> counter_names_;
};

// One stage of the frame loop: its label and the id looked up on the first
// entry, so each label costs one search per run. A label entered from two
// places may have two of these; both get the same id. The id is looked up
// again when the stage enters another profiler (a test's second engine).
class ProfiledStage {
public:
    explicit constexpr ProfiledStage(const char* label) : label_(label) {}
    void enter(FrameProfiler& profiler) { enter(profiler, FrameProfiler::Clock::now()); }
    void enter(FrameProfiler& profiler, FrameProfiler::Clock::time_point now);
    const char* label() const { return label_; }

private:
    const char* label_;
    const FrameProfiler* profiler_ = nullptr;  // whose id `id_` is
    int id_ = -1;
};

}  // namespace kr

#pragma once
// The clip ring: the last seconds of play as compressed frames. The engine
// hands one captured picture per simulation tick over; a compressor thread of
// the recorder's own compresses it and keeps it in a ring bounded by a frame
// count and a byte budget, oldest dropped first.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture/clip_frame.h"

namespace kr {

inline constexpr size_t kClipQueueLimit = 6;
inline constexpr size_t kDefaultClipFrames = 1200;
inline constexpr uint64_t kDefaultClipBudget = uint64_t(1536) << 20;

// One hand-over waiting for the compressor. The pixels stay valid until the
// recorder stores 0 into busy.
struct ClipCaptureJob {
    int32_t width = 0, height = 0;
    ClipFrameInfo info;
    const uint8_t* pixels = nullptr;
    std::atomic<uint8_t>* busy = nullptr;
};

class ClipRecorder {
public:
    // Starts the compressor; a thread that cannot start throws std::system_error.
    explicit ClipRecorder(size_t frame_limit, uint64_t byte_budget = kDefaultClipBudget);
    ClipRecorder(const ClipRecorder&) = delete;
    ClipRecorder& operator=(const ClipRecorder&) = delete;
    // Compresses what is still queued, then waits for every clip folder being written.
    ~ClipRecorder();

    // Queues a captured frame and returns at once; with 6 frames waiting it
    // drops this one, counts it and stores 0 into busy.
    void submit_frame(const uint8_t* pixels, int width, int height, const ClipFrameInfo& info,
                      std::atomic<uint8_t>* busy);
    size_t stored_bytes() const;
    size_t frame_count() const;
    uint64_t dropped() const { return dropped_.load(); }
    // A copy of the ring, oldest first; it keeps its frames alive after the ring dropped them.
    std::vector<std::shared_ptr<const ClipFrame>> snapshot() const;
    // Writes the ring into a new folder under base on a thread of its own and
    // returns the folder's path; `frames` gets the number of frames it writes
    // (clip_folder.cpp).
    std::string save_clip_folder(const std::string& base, size_t* frames = nullptr);

private:
    void compress_worker();
    void store(std::shared_ptr<ClipFrame> frame);

    const size_t frame_limit_;
    const uint64_t byte_budget_;
    std::mutex job_mutex_;
    mutable std::mutex store_mutex_;
    std::condition_variable job_ready_;
    std::deque<ClipCaptureJob> jobs_;
    std::vector<uint8_t> halve_scratch_;
    uint64_t stored_bytes_total_ = 0;
    std::deque<std::shared_ptr<const ClipFrame>> frames_;
    std::vector<std::thread> writers_;
    bool stop_ = false;
    std::atomic<uint64_t> dropped_{0};
    std::thread compressor_;
};

// Halves a picture of 4-byte pixels: each output byte the average of the 2 x 2
// block's bytes rounded half up; an odd last column or row is dropped.
void halve_bgra(const uint8_t* pixels, int width, int height, std::vector<uint8_t>& out);

}  // namespace kr

/*
 * Keeps the newest captured frames compressed in a bounded ring. submit_frame only queues a
 * pointer to the pixels, and the compressor thread takes the jobs in order, halves wide pictures,
 * compresses them and passes them to store. job_mutex_ guards the queue and stop_, store_mutex_
 * the ring and its byte total, so a slow compression blocks neither a submit nor a snapshot.
 * Readers get shared pointers, so a frame dropped from the ring lives on while a snapshot holds
 * it.
 */
#include "capture/clip_recorder.h"

#include "capture/clip_codec.h"

namespace kr {

void halve_bgra(const uint8_t* pixels, int width, int height, std::vector<uint8_t>& out) {
    const int w = width / 2, h = height / 2;
    const size_t stride = size_t(width) * 4;
    out.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const uint8_t* top = pixels + size_t(2 * y) * stride;
        const uint8_t* bottom = top + stride;
        uint8_t* o = out.data() + size_t(y) * w * 4;
        for (int x = 0; x < w * 4; ++x) {
            const int at = (x / 4) * 8 + x % 4;
            // Adding 2 before the shift rounds half up: a sum of 6 gives 2, not 1.
            o[x] = uint8_t((top[at] + top[at + 4] + bottom[at] + bottom[at + 4] + 2) >> 2);
        }
    }
}

ClipRecorder::ClipRecorder(size_t frame_limit, uint64_t byte_budget)
    : frame_limit_(frame_limit), byte_budget_(byte_budget) {
    blosc2_init();
    compressor_ = std::thread([this] { compress_worker(); });
}

ClipRecorder::~ClipRecorder() {
    {
        std::lock_guard lock(job_mutex_);
        // Set under the lock, or the worker could miss it between testing its condition and going
        // to sleep.
        stop_ = true;
    }
    job_ready_.notify_all();
    compressor_.join();
    for (std::thread& w : writers_) w.join();
}

void ClipRecorder::submit_frame(const uint8_t* pixels, int width, int height, const ClipFrameInfo& info,
                                std::atomic<uint8_t>* busy) {
    std::lock_guard lock(job_mutex_);
    if (jobs_.size() < kClipQueueLimit) {
        jobs_.push_back({width, height, info, pixels, busy});
        job_ready_.notify_one();
        return;
    }
    dropped_.fetch_add(1);
    busy->store(0);
}

size_t ClipRecorder::stored_bytes() const {
    std::lock_guard lock(store_mutex_);
    size_t sum = 0;
    for (const auto& f : frames_) sum += f->data.size();
    return sum;
}

size_t ClipRecorder::frame_count() const {
    std::lock_guard lock(store_mutex_);
    return frames_.size();
}

std::vector<std::shared_ptr<const ClipFrame>> ClipRecorder::snapshot() const {
    std::lock_guard lock(store_mutex_);
    return {frames_.begin(), frames_.end()};
}

void ClipRecorder::compress_worker() {
    for (;;) {
        ClipCaptureJob job;
        {
            std::unique_lock lock(job_mutex_);
            job_ready_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            // An empty queue here means stop_ is set; jobs still queued at shutdown are compressed
            // first.
            if (jobs_.empty()) return;
            job = jobs_.front();
            jobs_.pop_front();
        }
        auto frame = std::make_shared<ClipFrame>();
        frame->width = job.width;
        frame->height = job.height;
        frame->info = job.info;
        const uint8_t* source = job.pixels;
        if (job.width > 1600 && job.height >= 2) {
            halve_bgra(job.pixels, job.width, job.height, halve_scratch_);
            frame->width = job.width / 2;
            frame->height = job.height / 2;
            // The capture data must follow the halved pixels: 1920 wide at scale 2 becomes 960 at
            // scale 1.
            frame->info.scale *= 0.5f;
            frame->info.player_frame_x *= 0.5f;
            frame->info.player_frame_y *= 0.5f;
            job.busy->store(0);
            source = halve_scratch_.data();
        }
        const int32_t size = frame->width * frame->height * 4;
        frame->data.resize(size_t(size) + 32);
        int n = 0;
        {
            // The compressor choice is global to the codec, so it is set and used under one lock.
            std::lock_guard lock(clip_codec_mutex);
            blosc1_set_compressor("zstd");
            n = blosc2_compress(1, 1, 4, source, size, frame->data.data(), size + 32);
        }
        job.busy->store(0);
        if (n <= 0) continue;
        frame->data.resize(size_t(n));
        // Gives back the unused room, which the byte budget, counting sizes, would not see.
        frame->data.shrink_to_fit();
        store(std::move(frame));
    }
}

void ClipRecorder::store(std::shared_ptr<ClipFrame> frame) {
    std::lock_guard lock(store_mutex_);
    stored_bytes_total_ += frame->data.size();
    frames_.push_back(std::move(frame));
    // The newest frame stays even when it alone exceeds the budget, so the ring is never emptied
    // here.
    while (frames_.size() > 1 && (frames_.size() > frame_limit_ || stored_bytes_total_ > byte_budget_)) {
        stored_bytes_total_ -= frames_.front()->data.size();
        frames_.pop_front();
    }
}

}  // namespace kr

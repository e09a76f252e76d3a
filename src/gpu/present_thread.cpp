/*
 * Runs a queue of acquire and present jobs on one thread, strictly in the order they were added.
 * The mutex guards the queue, the flags, the acquired image and the stored failure, and one
 * condition variable serves both sides. A failure on the thread is kept until a later call from
 * outside rethrows it.
 */
#include "gpu/present_thread.h"

#include <stdexcept>
#include <string>

#include "gpu/gpu_context.h"

namespace kr {

// thread_ is the last member declared, so the others are ready when run() starts.
PresentThread::PresentThread(GpuContext& g) : g_(g), thread_([this] { run(); }) {}

PresentThread::~PresentThread() {
    {
        const std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void PresentThread::acquire(VkSemaphore signal) {
    {
        const std::lock_guard<std::mutex> lock(m_);
        rethrow_failure();
        // Drops a result nobody fetched, so that acquired() does not return it for this newer
        // request.
        acquired_.reset();
        jobs_.push_back({false, signal, 0, 0});
    }
    cv_.notify_all();
}

AcquiredImage PresentThread::acquired() {
    std::unique_lock<std::mutex> lock(m_);
    // Waits without a time limit, so an acquire must have been asked for first.
    cv_.wait(lock, [this] { return acquired_.has_value() || failure_; });
    rethrow_failure();
    const AcquiredImage a = *acquired_;
    acquired_.reset();
    return a;
}

void PresentThread::present(uint32_t image, int tick) {
    {
        const std::lock_guard<std::mutex> lock(m_);
        rethrow_failure();
        jobs_.push_back({true, VK_NULL_HANDLE, image, tick});
    }
    cv_.notify_all();
}

void PresentThread::drain() {
    std::unique_lock<std::mutex> lock(m_);
    // A job leaves the queue before it is served, so an empty queue alone does not mean that the
    // work is done.
    cv_.wait(lock, [this] { return jobs_.empty() && !busy_; });
    rethrow_failure();
}

void PresentThread::rethrow_failure() {
    if (!failure_) return;
    const std::exception_ptr f = failure_;
    // Cleared before the throw, so one failure is reported once.
    failure_ = nullptr;
    std::rethrow_exception(f);
}

void PresentThread::run() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
        cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        // Reached with an empty queue only after stop_, so jobs left at shutdown are still served.
        if (jobs_.empty()) return;
        const Job job = jobs_.front();
        jobs_.pop_front();
        busy_ = true;
        // Unlocked while serving, so callers can add jobs during a long wait; serve() also takes
        // this lock itself.
        lock.unlock();
        std::exception_ptr failed;
        try {
            serve(job);
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        busy_ = false;
        if (failed) failure_ = failed;
        cv_.notify_all();
    }
}

void PresentThread::serve(const Job& job) {
    if (!job.present) {
        AcquiredImage a;
        // An acquire never throws here: its result code goes to the caller of acquired().
        a.result = vkAcquireNextImageKHR(g_.dev, g_.swapchain, UINT64_MAX, job.signal, VK_NULL_HANDLE, &a.image);
        const std::lock_guard<std::mutex> lock(m_);
        acquired_ = a;
        return;
    }
    VkPresentInfoKHR pi{};
    pi.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    pi.waitSemaphoreCount = 1;
    pi.pWaitSemaphores = &g_.renderDone[job.image];
    pi.swapchainCount = 1;
    pi.pSwapchains = &g_.swapchain;
    pi.pImageIndices = &job.image;
    VkResult r;
    {
        const std::lock_guard<std::mutex> queue(g_.queueLock);
        r = vkQueuePresentKHR(g_.queue, &pi);
    }
    // A size change is picked up by a later frame's resize.
    if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR && r != VK_ERROR_OUT_OF_DATE_KHR)
        throw std::runtime_error("present failed (VkResult " + std::to_string(static_cast<int>(r)) + ", frame " +
                                 std::to_string(job.tick) + ")");
}

}  // namespace kr

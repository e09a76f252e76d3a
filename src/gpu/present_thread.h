#pragma once
// Presentation off the frame loop's thread: the present of a finished frame
// and the acquire of the next swapchain image run here, in the order they
// were asked for, while the frame loop goes on with the next frame. On a
// software device the present waits for the render it shows and copies the
// picture to the window system, so the frame loop no longer waits for either.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include <vulkan/vulkan.h>

namespace kr {

struct GpuContext;

// What one acquire gave: its result and, on success or suboptimal, the image.
struct AcquiredImage {
    VkResult result = VK_NOT_READY;
    uint32_t image = 0;
};

class PresentThread {
public:
    // Starts the thread; it uses g's device, queue (under g.queueLock),
    // swapchain and renderDone semaphores, which the frame loop replaces
    // only after drain().
    explicit PresentThread(GpuContext& g);
    // Finishes the work already asked for, then ends the thread.
    ~PresentThread();
    PresentThread(const PresentThread&) = delete;
    PresentThread& operator=(const PresentThread&) = delete;

    // Asks for the next image, signalling `signal` when it is ready.
    void acquire(VkSemaphore signal);
    // Waits for the acquire asked for last and hands over its result.
    AcquiredImage acquired();
    // Asks for image to be presented once renderDone[image] is signalled;
    // a failure is thrown by the next call of the frame loop here, with tick
    // in its message.
    void present(uint32_t image, int tick);
    // Waits until everything asked for is done; rethrows a failure of the thread.
    void drain();

private:
    struct Job {
        bool present = false;  // else an acquire
        VkSemaphore signal = VK_NULL_HANDLE;
        uint32_t image = 0;
        int tick = 0;
    };
    void run();
    void serve(const Job& job);
    // With the lock held: throws the thread's failure once.
    void rethrow_failure();

    GpuContext& g_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stop_ = false;
    std::optional<AcquiredImage> acquired_;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace kr

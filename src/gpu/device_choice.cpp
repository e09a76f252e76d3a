/*
 * Scans the candidates once, keeping the index pair of the best device and family found so far.
 */
#include "gpu/device_choice.h"

namespace kr {

std::optional<DeviceChoice> choose_device(std::span<const DeviceCandidate> devices) {
    constexpr VkQueueFlags kNeeded = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
    std::optional<DeviceChoice> best;
    // Usable devices score at least 1, so the first one beats 0; without one, best stays empty.
    int best_score = 0;
    for (std::size_t d = 0; d < devices.size(); ++d) {
        const std::vector<QueueFamilyCandidate>& fams = devices[d].families;
        for (uint32_t f = 0; f < fams.size(); ++f) {
            if (!fams[f].present || (fams[f].flags & kNeeded) != kNeeded) continue;
            const int score = devices[d].type == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU ? 2 : 1;
            if (score > best_score) {
                best_score = score;
                best = DeviceChoice{d, f};
            }
            break;
        }
    }
    return best;
}

}  // namespace kr

/*
 * Checks which physical device and queue family choose_device picks from hand-written candidate
 * lists instead of real hardware. Each row lists devices in enumeration order with the flags of
 * their families, and the answer is a pair of indices into those lists, or nullopt when nothing
 * qualifies. One loop runs all the rows.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gpu/device_choice.h"

namespace kr {
namespace {

constexpr VkQueueFlags kGC = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
constexpr auto kDiscrete = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
constexpr auto kIntegrated = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
constexpr auto kCpu = VK_PHYSICAL_DEVICE_TYPE_CPU;

TEST(DeviceChoice, ScoresAndOrder) {
    struct Case {
        const char* what;
        std::vector<DeviceCandidate> devices;
        std::optional<DeviceChoice> want;
    };
    // Each innermost brace is one queue family: its flags, then optionally whether it can present.
    // Reordering devices or families inside a row changes the indices it expects.
    const std::vector<Case> cases = {
        {"equal scores: first enumerated", {{kIntegrated, {{kGC}}}, {kCpu, {{kGC}}}}, DeviceChoice{0, 0}},
        {"discrete after integrated wins", {{kIntegrated, {{kGC}}}, {kDiscrete, {{kGC}}}}, DeviceChoice{1, 0}},
        {"second discrete does not replace the first",
         {{kDiscrete, {{kGC}}}, {kDiscrete, {{kGC}}}},
         DeviceChoice{0, 0}},
        {"first family with both bits", {{kCpu, {{VK_QUEUE_COMPUTE_BIT}, {kGC}, {kGC}}}}, DeviceChoice{0, 1}},
        {"no usable device", {{kDiscrete, {{VK_QUEUE_COMPUTE_BIT}, {VK_QUEUE_GRAPHICS_BIT}}}}, std::nullopt},
        {"no devices", {}, std::nullopt},
        // Only the family without both bits can present; the one with both cannot.
        {"present-capable family lacks compute",
         {{kDiscrete, {{VK_QUEUE_GRAPHICS_BIT, true}, {kGC, false}}}, {kCpu, {{kGC, true}}}},
         DeviceChoice{1, 0}},
    };
    for (const Case& c : cases) {
        const std::optional<DeviceChoice> got = choose_device(c.devices);
        // Presence is compared first, and the assert ends the test on a mismatch, so c.want
        // certainly holds a value when it is dereferenced below.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
        if (got) {
            EXPECT_EQ(got->device, c.want->device) << c.what;
            EXPECT_EQ(got->family, c.want->family) << c.what;
        }
    }
}

}  // namespace
}  // namespace kr

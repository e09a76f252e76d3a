#pragma once
// The regions of the kernel scratch buffer work63 that the host addresses;
// kernels/include/work63_layout.glsl holds the whole layout for the kernels.
#include <cstdint>

namespace kr {

// The trigger queue proj_step fills for the next tick's proj_spawn: a
// 4-word header (the entry count first), then 1,024 entries of 9 words.
inline constexpr uint32_t kWork63TriggersWord = 32768;
inline constexpr uint32_t kWork63TriggersEndWord = 41988;

// proj_step's set-up pass gathers the live projectile slots here: a count
// word, then the three group counts of the step's indirect dispatch.
inline constexpr uint32_t kWork63LiveSlotsWord = 74760;
inline constexpr uint64_t kWork63StepGroupsOffset = (uint64_t(kWork63LiveSlotsWord) + 1) * 4;

// The reaction blobs of a speed step: a count word, three spare words and the
// slot keys, cleared before the step's react phases.
inline constexpr uint32_t kWork63BlobsWord = 107532;
inline constexpr uint32_t kWork63BlobHeaderWords = 4 + 16;

}  // namespace kr

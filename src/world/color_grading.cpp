// The colour grading of the view: four values that creep towards the
// modifier values of the biome under the view's centre.
#include <cmath>
#include <cstdlib>

#include "world/biome_map.h"
#include "world/biome_modifiers.h"
#include "world/biome_tick.h"

namespace kr {

namespace {

constexpr float kGradingStep = 0.00025f;
constexpr const char* kGradingFields[4] = {"color_grading_r", "color_grading_g", "color_grading_b",
                                           "color_grading_grayscale"};

std::array<float, 4> grading_target(const BiomeInfo* biome) {
    std::array<float, 4> target{1, 1, 1, 0};
    const BiomeModifierEntry* entry = biome ? find_biome_modifiers(biome->biome_filename) : nullptr;
    if (!entry) return target;
    for (size_t i = 0; i < target.size(); ++i) {
        auto it = entry->values.find(kGradingFields[i]);
        if (it == entry->values.end()) continue;
        // A value that is not a finite number would never be reached: it keeps the default.
        const float v = float(std::atof(it->second.c_str()));
        if (std::isfinite(v)) target[i] = v;
    }
    return target;
}

}  // namespace

bool step_color_grading(BiomeTickState& state, const BiomeInfo* biome) {
    const std::array<float, 4> target = grading_target(biome);
    bool changed = false;
    for (size_t i = 0; i < target.size(); ++i) {
        float& value = state.color_grading[i];
        const float diff = target[i] - value;
        if (diff == 0) continue;
        value = std::fabs(diff) <= kGradingStep ? target[i] : value + (diff > 0 ? kGradingStep : -kGradingStep);
        changed = true;
    }
    const bool write = changed || !state.grading_written;
    state.grading_written = true;
    return write;
}

}  // namespace kr

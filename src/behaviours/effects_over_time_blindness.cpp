// BLINDNESS over time: the player is as blind as the frames the effect has
// left allow, fully from 300 on; the strongest blindness of the tick wins.
#include <algorithm>

#include "behaviours/effects_over_time_rows.h"
#include "entities/update_fields.h"

namespace kr {

namespace {

constexpr float kFullBlindFrames = 300;

}  // namespace

float row_blindness(const EffectOverTimeRow& row) {
    if (!row.player) return 0;
    return std::clamp(float(field_int_or(row.component.fields, "frames", 0)) / kFullBlindFrames, 0.0f, 1.0f);
}

}  // namespace kr

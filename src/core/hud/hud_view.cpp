/*
 * Turns the frame's HUD context into what the entity rows work with: the view transform, and
 * bounded spans over mapped memory that come back empty when the mapping is absent, so callers
 * test for empty instead of null.
 */
#include "core/hud/hud_view.h"

#include <algorithm>

#include "core/loop/view_state.h"
#include "entities/entity_state.h"
#include "spells/fx_tables.h"

namespace kr {

namespace {

constexpr double kViewCentreX = 512, kViewCentreY = 288;
constexpr size_t kHandPoolWords = 0x8000;  // from the pool's base to the end of fxTex

}  // namespace

FeedbackView feedback_view(const HudContext& c) {
    const ViewState& v = c.view;
    return {double(v.view_x), double(v.view_y), v.scale,           v.crop_x,
            v.crop_y,         v.out_w,          v.out_h,           v.view_x + kViewCentreX,
            v.view_y + kViewCentreY};
}

std::span<const EntityState> read_back_records(const ReadBacks& reads) {
    if (!reads.entities) return {};
    // The count is capped at kEntitySlots, however large entity_slots is.
    return {reinterpret_cast<const EntityState*>(reads.entities), std::min<size_t>(reads.entity_slots, kEntitySlots)};
}

std::span<uint32_t> hand_pool_words(const HudContext& c) {
    return c.fx_words ? std::span<uint32_t>(c.fx_words + kFxPoolEngineBase, kHandPoolWords) : std::span<uint32_t>();
}

}  // namespace kr

#pragma once
// What the HUD rows of the entities read of the view: the overlay's world
// transform and size, and last frame's entity records.
#include <cstdint>
#include <span>

#include "core/hud/hud_context.h"
#include "ui/damage_feedback.h"

namespace kr {

struct EntityState;

FeedbackView feedback_view(const HudContext& c);
// The records of the read-back, one per slot in use; empty without one.
std::span<const EntityState> read_back_records(const ReadBacks& reads);
// The HandPool's words in the mapped fxTex; empty before it is mapped.
std::span<uint32_t> hand_pool_words(const HudContext& c);

}  // namespace kr

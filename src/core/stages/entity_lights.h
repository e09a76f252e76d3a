#pragma once
// The lights of the GPU entity table where their entities are now: each at
// its slot's position in the last read-back of the entity records.
#include <vector>

#include "core/recording/render_recording.h"

namespace kr {

struct EntityLight;
struct ReadBacks;

std::vector<LightSource> entity_light_sources(const std::vector<EntityLight>& lights, const ReadBacks& reads);
// Whether a slot's record in the read-back is freed (flag 8).
bool read_back_slot_freed(const ReadBacks& reads, uint32_t slot);

}  // namespace kr

#pragma once
// The lights of the GPU entity table where their entities are now: each at
// its slot's position in the last read-back of the entity records.
#include <vector>

#include "gpu/light_source.h"

namespace kr {

struct EntityLight;
struct ReadBacks;

std::vector<LightSource> entity_light_sources(const std::vector<EntityLight>& lights, const ReadBacks& reads);

}  // namespace kr

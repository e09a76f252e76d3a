#pragma once
// The lights of live projectiles whose type gives one (type words 16 to 19:
// red, green, blue 0..1 and the radius), where the last read-back of the
// projectile slots shows them; they join the frame's light list.
#include <vector>

#include "gpu/light_source.h"

namespace kr {

struct FxTables;

// Appends one light per lit live projectile of the read-back (null: none) to out.
void add_projectile_lights(const void* fproj_read, const FxTables& tables, std::vector<LightSource>& out);

}  // namespace kr

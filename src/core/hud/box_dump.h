#pragma once
// KR_BOXDUMP's list: the GPU entity slots with the largest collision boxes,
// for finding what covers the view.
#include <string>
#include <vector>

#include "gpu/read_backs.h"

namespace kr {

class EntityRuntime;

// The first 12 slots by box area, largest first (equal areas in slot order,
// a box whose area is not a number last), one line each: slot, entity id,
// kind, state flags, area, box, position and the entity's file or "-".
std::string entity_box_dump(const ReadBacks& reads, const std::vector<int>& slot_entities, EntityRuntime* world);

}  // namespace kr

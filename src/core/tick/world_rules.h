#pragma once
// The world rule of whole-world material conversions: each conversion the
// scripts asked for becomes a cell edit over the loaded window, again after
// every move of the view, so that it reaches every cell loaded now or later.
#include <vector>

#include "gpu/edits_record.h"

namespace kr {

struct MaterialConversions;

// Below this many records of the frame's cell-edit list a conversion edit is added.
inline constexpr size_t kConversionEditCap = 250;

// When the list is not empty and changed, or the view origin differs from the last application: one edit of
// kind 6 per pair, centred on the window with radius 514, while the edit list has room.
void queue_conversion_edits(MaterialConversions& conversions, int view_x, int view_y, std::vector<EditRecord>& edits);

}  // namespace kr

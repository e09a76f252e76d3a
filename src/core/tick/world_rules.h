#pragma once
// The world rules: whole-world material conversions, each a cell edit over
// the loaded window, again after every move of the view, so that it reaches
// every cell loaded now or later; and the WorldStateComponent's everything to
// gold, four words of matTables and a conversion edit every tick while it holds.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "gpu/edits_record.h"

namespace kr {

class EntityRuntime;
class MaterialTable;
struct MaterialConversions;

// Below this many records of the frame's cell-edit list a world-rule edit is added.
inline constexpr size_t kConversionEditCap = 250;

// When the list is not empty and changed, or the view origin differs from the last application: one edit of
// kind 6 per pair, centred on the window with radius 514, while the edit list has room.
void queue_conversion_edits(MaterialConversions& conversions, int view_x, int view_y, std::vector<EditRecord>& edits);

using GoldRuleWords = std::array<int32_t, 4>;  // on, gold, static gold, 0

// Everything to gold: the words (1, gold, static gold, 0) while the rule holds and both materials exist, else
// zeros, handed to `write` when they differ from `written`; while they are on, one mode-10 edit a tick.
void apply_everything_to_gold(EntityRuntime& world, const MaterialTable& materials, GoldRuleWords& written,
                              std::vector<EditRecord>& edits, const std::function<void(const GoldRuleWords&)>& write);

}  // namespace kr

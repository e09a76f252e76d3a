#include "core/tick/world_rules.h"

#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/loop/world_state.h"
#include "core/tick/tick_passes.h"
#include "entities/material_conversion_hooks.h"

namespace kr {

namespace {

constexpr float kConvertEdit = 6;
constexpr float kWindowReach = 514;  // from the window's centre past its corners' columns

}  // namespace

void queue_conversion_edits(MaterialConversions& conversions, int view_x, int view_y, std::vector<EditRecord>& edits) {
    if (conversions.pending.empty()) return;
    const std::pair<int, int> origin{view_x, view_y};
    if (!conversions.changed && conversions.applied_at == origin) return;
    conversions.changed = false;
    conversions.applied_at = origin;
    for (const auto& [from, to] : conversions.pending) {
        if (edits.size() >= kConversionEditCap) break;
        edits.push_back({float(view_x + 512), float(view_y + 288), 0, kWindowReach, kConvertEdit, float(from),
                         float(to), 0});
    }
}

void world_rules_pass(TickContext& tick) {
    queue_conversion_edits(tick.world.conversions, tick.view.view_x, tick.view.view_y, tick.frame.cell_edits);
}

}  // namespace kr

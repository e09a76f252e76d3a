/*
 * Turns whole-world material rules into records of the frame's cell-edit list. The pass first
 * queues the conversion pairs, which need no entity world, then takes the gold rule from the
 * world-state entity, which needs that world and the material table. Both parts append to one list
 * under the same cap, so pairs queued first leave less room for the gold edit. What was last
 * applied is kept in the tick's world state and decides whether pairs are queued or words written
 * again.
 */
#include "core/tick/world_rules.h"

#include <vector>

#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/loop/world_state.h"
#include "core/tick/tick_passes.h"
#include "data/material_gpu.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/material_conversion_hooks.h"
#include "gpu/gpu_context.h"
#include "gpu/gpu_write.h"

namespace kr {

namespace {

constexpr float kConvertEdit = 6;
constexpr float kWindowReach = 514;  // from the window's centre past its corners' columns
constexpr float kGoldEdit = 10;

// The material named by the field, or the fallback name when the field is missing; -1 when no material.
int rule_material(const ComponentRecord& state, const char* field, const char* fallback,
                  const MaterialTable& materials) {
    // The fallback stands in only for a missing field: a field that is present but names no
    // material gives -1.
    const auto it = state.fields.find(field);
    const MaterialDef* m = materials.find(it != state.fields.end() ? it->second : std::string(fallback));
    return m ? m->index : -1;
}

}  // namespace

void queue_conversion_edits(MaterialConversions& conversions, int view_x, int view_y, std::vector<EditRecord>& edits) {
    if (conversions.pending.empty()) return;
    const std::pair<int, int> origin{view_x, view_y};
    // Either a changed list or a moved view is enough to queue; a still view with unchanged pairs
    // adds nothing, so the edits do not repeat every tick.
    if (!conversions.changed && conversions.applied_at == origin) return;
    conversions.changed = false;
    conversions.applied_at = origin;
    for (const auto& [from, to] : conversions.pending) {
        if (edits.size() >= kConversionEditCap) break;
        // A view origin of (-100, 200) puts the centre at (412, 488).
        edits.push_back({float(view_x + 512), float(view_y + 288), 0, kWindowReach, kConvertEdit, float(from),
                         float(to), 0});
    }
}

void apply_everything_to_gold(EntityRuntime& world, const MaterialTable& materials, GoldRuleWords& written,
                              std::vector<EditRecord>& edits, const std::function<void(const GoldRuleWords&)>& write) {
    GoldRuleWords words{};
    const int holder = world.world_state_entity();
    const std::vector<int> states =
        holder != 0 ? world.get_components(holder, "WorldStateComponent", "", true) : std::vector<int>();
    const ComponentRecord* state = states.empty() ? nullptr : world.find_component(states.front());
    if (state) {
        const auto rule = state->fields.find("EVERYTHING_TO_GOLD");
        if (rule != state->fields.end() && rule->second == "1") {
            const int gold = rule_material(*state, "material_everything_to_gold", "gold", materials);
            const int solid = rule_material(*state, "material_everything_to_gold_static", "gold_static", materials);
            // Both names must resolve; with either at -1 the words stay zero and the rule counts
            // as off.
            if (gold >= 0 && solid >= 0) words = {1, gold, solid, 0};
        }
    }
    // Going back to zeros is a change too, so the end of the rule is also handed to `write`, once.
    if (words != written) {
        written = words;
        if (write) write(words);
    }
    if (words[0] == 1 && edits.size() < kConversionEditCap)
        edits.push_back({0, 0, 0, 0, kGoldEdit, float(words[1]), float(words[2]), 0});
}

void world_rules_pass(TickContext& tick) {
    queue_conversion_edits(tick.world.conversions, tick.view.view_x, tick.view.view_y, tick.frame.cell_edits);
    if (!tick.entities.world || !tick.materials) return;
    GpuWriteContext& upload = tick.frame.uploads.context;
    // The offset depends on the number of materials; times 4 turns its word index into bytes.
    const size_t offset = MatTablesLayout{tick.materials->size()}.world_rules() * 4;
    apply_everything_to_gold(*tick.entities.world, *tick.materials, tick.world.gold_rule, tick.frame.cell_edits,
                             [&upload, offset](const GoldRuleWords& words) {
                                 GpuContext* g = upload.g;
                                 if (!g || g->matTables.size < offset + sizeof words) return;
                                 gpu_write(upload, g->matTables, offset, words.data(), sizeof words);
                             });
}

}  // namespace kr

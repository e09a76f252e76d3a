// MANA_REGENERATION over time: the wand in the player's hand gains twice its
// charge speed, up to its maximum.
#include <algorithm>
#include <vector>

#include "behaviours/effects_over_time_rows.h"
#include "entities/entity_runtime.h"
#include "entities/frame_field_text.h"

namespace kr {

namespace {

constexpr double kDefaultManaMax = 100, kDefaultChargeSpeed = 30;

}  // namespace

void regenerate_mana(EffectsOverTimeContext& c, const EffectOverTimeRow& row) {
    if (!row.player || c.held_wand == 0) return;
    EntityRuntime& world = c.slots.world;
    const std::vector<int> abilities = world.get_components(c.held_wand, "AbilityComponent", "", true);
    if (abilities.empty()) return;
    ComponentRecord* ability = world.find_component(abilities.front());
    if (!ability) return;
    FieldMap& f = ability->fields;
    const double max = field_number_or(f, "mana_max", kDefaultManaMax);
    const double mana = field_number_or(f, "mana", 0);
    if (max <= mana) return;
    const double speed = field_number_or(f, "mana_charge_speed", kDefaultChargeSpeed);
    write_fixed_field(f, "mana", std::min(max, mana + 2 * speed / 60));
}

}  // namespace kr

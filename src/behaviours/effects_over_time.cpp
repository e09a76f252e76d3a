/*
 * Advances the timed game effects by one tick and publishes the player's blindness. Each collected
 * effect is resolved to its component and the slot of the affected entity, packed into a row and
 * passed to the step that its name selects; names without a branch are skipped. The steps change
 * fields and records in place, while blindness is only gathered in the loop and written once after
 * it. Last, stored hit points whose component or entity is gone are dropped.
 */
#include "behaviours/effects_over_time.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "behaviours/ai_readers.h"
#include "behaviours/effects_over_time_rows.h"
#include "entities/entity_runtime.h"

namespace kr {

// The sine has to pass 0.95 before anything lifts, and at its peak the lift is 0.5. Full blindness
// thus drops to about 0.5 near tick 63 and is back at 1 soon after.
float blindness_word(float blind, int tick) {
    const double lift = std::max(0.0, 10.0 * (std::sin(1.5 * double(tick) / 60.0) - 0.95));
    return float((1.0 - lift) * double(blind));
}

void run_effects_over_time(EffectsOverTimeContext& c) {
    EntityRuntime& world = c.slots.world;
    float blind = 0;
    for (const ActiveGameEffect& effect : world.collect_game_effects()) {
        // An earlier row's vomiting or status removal may have taken this one's component.
        ComponentRecord* component = world.find_component(effect.component);
        if (!component) continue;
        // The test against 0 keeps an effect without an entity from passing as the player's when
        // the world has no player.
        const EffectOverTimeRow row{.effect = effect,
                                    .component = *component,
                                    .effect_entity = component->entity,
                                    .slot = gpu_slot_of_entity(world, world.player, effect.entity),
                                    .player = effect.entity != 0 && effect.entity == world.player};
        const std::string_view name = effect.effect;
        if (name == "INVISIBILITY") {
            tick_invisibility(c, row);
        } else if (name == "MANA_REGENERATION") {
            regenerate_mana(c, row);
        } else if (name == "FARTS" || name == "RAINBOW_FARTS") {
            tick_farts(c, row, name == "RAINBOW_FARTS");
        } else if (name == "FOOD_POISONING") {
            tick_food_poisoning(c, row);
        } else if (name == "INTERNAL_FIRE") {
            tick_internal_fire(c, row);
        } else if (name == "BLINDNESS") {
            blind = std::max(blind, row_blindness(row));
        }
    }
    // Written even when no row blinds the player, so that a blindness that has ended is cleared to
    // 0.
    c.slots.ctrl[kCtrlBlindness] = blindness_word(blind, c.slots.frame);
    // The hit points kept for invisibilities whose entity is dead or gone are never read again.
    std::erase_if(c.invisibility_hp, [&](const auto& entry) {
        const ComponentRecord* component = world.find_component(entry.first);
        return !component || !world.is_alive(component->entity);
    });
}

}  // namespace kr

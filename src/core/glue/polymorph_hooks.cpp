/*
 * Builds one polymorph target over the entity state and gives it to two callers: the host pass
 * that updates the effects and the runtime callback that ends one. The entity state owns the
 * target, and it must exist for as long as either caller can run.
 */
#include "core/glue/polymorph_hooks.h"

#include <memory>

#include "behaviours/polymorph.h"
#include "core/loop/entity_world_state.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"

namespace kr {

void attach_polymorph_hooks(EntityWorldState& entities, const Wak& archive) {
    if (!entities.world || !entities.gpu_slots) return;
    entities.polymorphs =
        std::make_unique<PolymorphTarget>(PolymorphTarget{.slots = *entities.gpu_slots,
                                                          .state = entities.polymorph,
                                                          .archive = &archive,
                                                          .shared_rng = &entities.rng,
                                                          .player_max_hp = &entities.life.player_max_hp,
                                                          .log = entity_switches().script_log});
    // Both callbacks refer to the owned object, so replacing the target would leave them dangling;
    // attaching again is fine, as it sets both anew.
    PolymorphTarget& t = *entities.polymorphs;
    entities.host_passes.update_polymorph_effects = [&t] { update_polymorph_effects(t); };
    entities.world->callbacks.end_polymorph = [&t](int effect_entity, int effect_component) {
        end_creature_polymorph(t, effect_entity, effect_component);
    };
}

}  // namespace kr

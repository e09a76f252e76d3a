/*
 * Points the material, stain and status-removal hooks at the given StatusEffects. The closures
 * keep references to it and a pointer to the generator, so both must outlive the hooks.
 */
#include "core/glue/status_hooks.h"

#include "behaviours/status_effects.h"
#include "entities/entity_host_hooks.h"
#include "entities/material_conversion_hooks.h"

namespace kr {

void attach_status_hooks(StatusEffects& statuses, std::mt19937& rng, EntityHostHooks& hooks) {
    hooks.ingest_material = [&statuses](int entity, int material, double amount) {
        statuses.add_ingestion(entity, material, amount);
    };
    hooks.remove_ingestion_status = [&statuses](int entity, const std::string& status) {
        statuses.remove_status(entity, status);
    };
    hooks.remove_stain_status = [&statuses](int entity, const std::string& status, int cooldown) {
        statuses.remove_status(entity, status);
        // Set whether or not the entity had the status; it replaces an earlier cooldown.
        statuses.state_of(entity).stain_cooldown[status] = cooldown;
    };
    // state_of spells out its reference return, since a deduced type would copy the state and lose
    // the stains written to it.
    const StainTarget stains{
        .state_of = [&statuses](int entity) -> EntityStatusState& { return statuses.state_of(entity); },
        .liquid_stains = [&statuses](int material) { return float(statuses.material_statuses(material).liquid_stains); },
        .rng = &rng,
    };
    hooks.add_random_stains = [stains](int entity, int material, double amount) {
        add_random_stains(stains, entity, material, amount);
    };
}

}  // namespace kr

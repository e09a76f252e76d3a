// The effect pass of one projectile twin: the gate on the entity's component
// stamp, the ExplosionComponent timers, then steps 3 to 12 in their order.
#include "spells/effect_components.h"

#include <algorithm>
#include <array>

#include "entities/entity_records.h"
#include "spells/projectile_twin.h"

namespace kr {

namespace {

// The names are compared as whole strings, so a type missing from this array cannot make
// has_effect_components true by itself.
constexpr std::array<std::string_view, 11> kEffectComponentTypes{
    "ExplosionComponent", "MaterialSuckerComponent", "BlackHoleComponent",           "MaterialSeaSpawnerComponent",
    "LightningComponent", "LaserEmitterComponent",   "AreaDamageComponent",          "GameAreaEffectComponent",
    "ArcComponent",       "CellEaterComponent",      "MagicConvertMaterialComponent"};

}  // namespace

bool is_effect_component_type(std::string_view type) {
    return std::find(kEffectComponentTypes.begin(), kEffectComponentTypes.end(), type) != kEffectComponentTypes.end();
}

void update_effect_components(EffectContext& ctx, ProjectileTwin& twin, const EntityRecord& entity) {
    // The component types are scanned again only when the entity's stamp differs from the one
    // saved on the twin. Between changes the saved flag answers, so a component change has to move
    // the stamp to be noticed here.
    if (entity.component_stamp != twin.effects_stamp) {
        twin.has_effect_components =
            std::any_of(entity.components_by_type.begin(), entity.components_by_type.end(),
                        [](const auto& of_type) { return is_effect_component_type(of_type.first); });
        twin.effects_stamp = entity.component_stamp;
    }
    if (!twin.has_effect_components) return;
    // False means a firing killed the entity, so the remaining steps must not run for it.
    if (!run_explosion_timers(ctx, entity)) return;
    const EffectSteps& s = ctx.steps;
    // This list sets the run order. Unfilled steps are skipped because calling an empty
    // std::function throws.
    for (const EffectStep* step :
         {&s.material_suckers, &s.black_holes, &s.sea_spawners, &s.lightning, &s.laser_emitters, &s.area_damage,
          &s.area_effects, &s.arcs, &s.cell_eaters, &s.magic_conversion})
        if (*step) (*step)(ctx, twin, entity);
}

}  // namespace kr

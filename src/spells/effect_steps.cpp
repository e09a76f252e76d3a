/*
 * Fills the table of step functions that update_effect_components walks for each twin. Slots are
 * assigned by name, so the order of the lines here has no effect on the order in which the steps
 * run. A slot left out stays empty and is skipped.
 */
#include "spells/effect_steps.h"

#include "spells/area_damage.h"
#include "spells/area_effects.h"
#include "spells/black_hole.h"
#include "spells/cell_eater.h"
#include "spells/laser_emitters.h"
#include "spells/lightning.h"
#include "spells/magic_convert.h"
#include "spells/material_sucker.h"
#include "spells/sea_spawner.h"

namespace kr {

EffectSteps effect_steps() {
    EffectSteps s;
    s.material_suckers = update_material_sucker_components;
    s.black_holes = update_black_holes;
    s.sea_spawners = update_sea_spawners;
    s.cell_eaters = update_cell_eaters;
    s.magic_conversion = update_magic_conversion;
    s.lightning = update_lightning_components;
    s.arcs = update_arc_components;
    s.laser_emitters = update_laser_emitters;
    s.area_damage = area_damage_step;
    s.area_effects = update_game_area_effects;
    return s;
}

}  // namespace kr

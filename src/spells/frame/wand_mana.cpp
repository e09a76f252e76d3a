/*
 * Adds a sixtieth of each ability's charge speed to its mana, stopping at the maximum.
 */
#include "spells/frame/wand_mana.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "entities/entity_runtime.h"
#include "entities/frame_field_text.h"

namespace kr {

void charge_wand_mana(EntityRuntime& world) {
    static const std::string kType = "AbilityComponent";
    for (const int entity : world.entities_with_component(kType)) {
        for (const int c : world.get_components(entity, kType, "", false)) {
            ComponentRecord* ability = world.find_component(c);
            if (!ability) continue;
            FieldMap& f = ability->fields;
            if (!f.contains("mana_max") || !f.contains("mana_charge_speed")) continue;
            const double max = std::atof(f["mana_max"].c_str());
            const double mana = std::atof(f["mana"].c_str());
            // Mana at or above the maximum stays as it is, so a surplus is not cut down.
            if (max <= mana) continue;
            // Mana 99.9 with speed 30 and maximum 100 would reach 100.4 and is stored as 100.
            write_fixed_field(f, "mana", std::min(mana + std::atof(f["mana_charge_speed"].c_str()) / 60.0, max));
        }
    }
}

}  // namespace kr

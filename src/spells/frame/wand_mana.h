#pragma once
// Wand mana per tick: every enabled AbilityComponent with a mana maximum and
// a charge speed recharges toward its maximum at that speed per second.
namespace kr {

class EntityRuntime;

void charge_wand_mana(EntityRuntime& world);

}  // namespace kr

// Wand mana recharging toward its maximum, and the abilities it leaves alone.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "entities/entity_runtime.h"
#include "spells/frame/wand_mana.h"

namespace kr {
namespace {

TEST(TickEntityPasses, WandManaChargesUpToItsMaximum) {
    EntityRuntime world(nullptr, nullptr);
    const int wand = world.create_entity("wand");
    auto ability = [&](std::map<std::string, std::string> fields) {
        return world.add_component(wand, "AbilityComponent", std::move(fields));
    };
    const int charging = ability({{"mana", "99.9"}, {"mana_max", "100"}, {"mana_charge_speed", "30"}});
    const int low = ability({{"mana", "10"}, {"mana_max", "100"}, {"mana_charge_speed", "60"}});
    // The schema gives every AbilityComponent a charge speed; one without it is left alone.
    const int no_speed = ability({{"mana", "10"}, {"mana_max", "100"}});
    world.find_component(no_speed)->fields.erase("mana_charge_speed");
    const int disabled = ability({{"mana", "10"}, {"mana_max", "100"}, {"mana_charge_speed", "60"}});
    world.set_component_enabled(disabled, false);
    auto mana = [&](int c) { return world.find_component(c)->fields["mana"]; };

    charge_wand_mana(world);
    EXPECT_EQ(mana(charging), "100.000000");
    EXPECT_EQ(mana(low), "11.000000");
    EXPECT_EQ(mana(no_speed), "10");
    EXPECT_EQ(mana(disabled), "10");
    charge_wand_mana(world);
    EXPECT_EQ(mana(charging), "100.000000");
}

}  // namespace
}  // namespace kr

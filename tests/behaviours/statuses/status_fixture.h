#pragma once
// Host slots and an entity world with a status table of three statuses: WET
// (water stains and feeds it), OILED and the fire-protecting FIREPROOF.
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "behaviours/status_effects.h"
#include "data/material_table.h"
#include "entity_test_support.h"
#include "gpu_slots_fixture.h"
#include "lua/lua_host.h"
#include "lua/script_loading.h"

namespace kr::test {

inline constexpr int kWaterIndex = 1, kOilIndex = 2, kStoneIndex = 3;

inline MaterialTable status_test_materials() {
    MaterialTable t;
    const auto add = [&t](int index, const std::string& name, std::map<std::string, std::string, std::less<>> props) {
        MaterialDef m;
        m.name = name;
        m.index = index;
        m.props = std::move(props);
        t.materials.push_back(m);
        t.by_name[name] = index;
    };
    add(0, "air", {});
    add(kWaterIndex, "water", {{"liquid_stains", "1"}, {"status.stains", "WET"}, {"status.ingestion", "WET:1;"}});
    add(kOilIndex, "oil", {{"liquid_stains", "1"}, {"status.stains", "OILED"}});
    add(kStoneIndex, "stone", {});
    return t;
}

struct StatusFixture {
    // Compiled scripts are kept by path for the process: each fixture's archive is read afresh.
    bool fresh_scripts = (mark_scripts_changed(), true);
    std::unique_ptr<Wak> wak = make_archive({
        {"data/scripts/status_effects/status_list.lua", R"(
status_effects = {
  { id = "WET", effect_entity = "data/entities/misc/effect_wet.xml" },
  { id = "OILED", effect_entity = "data/entities/misc/effect_oiled.xml" },
  { id = "FIREPROOF", effect_entity = "data/entities/misc/effect_fireproof.xml", protects_from_fire = true },
})"},
        {"data/entities/misc/effect_wet.xml", R"(<Entity><GameEffectComponent effect="NONE" frames="-1"/></Entity>)"},
        {"data/entities/misc/effect_oiled.xml", R"(<Entity><GameEffectComponent effect="NONE" frames="-1"/></Entity>)"},
        {"data/entities/misc/effect_fireproof.xml",
         R"(<Entity><GameEffectComponent effect="NONE" frames="-1"/></Entity>)"},
    });
    SlotsFixture f{wak.get()};
    SeedState seed;
    LuaHost lua{*wak, &seed};
    MaterialTable materials = status_test_materials();
    StatusEffects statuses{materials, &lua, f.world};
};

}  // namespace kr::test

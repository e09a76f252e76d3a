/*
 * Runs biome modifier scripts from scratch archives and checks the settings they leave, how these
 * reach biome values and material rules, and the Lua functions that read them back.
 * run_biome_modifiers clears the stored entries and calls the script when the seed is new; with an
 * unchanged seed it leaves everything as it was. The entries are shared by the whole process, so
 * the tests use a fresh seed wherever they need a rebuild. Compiled scripts are shared too and
 * have to be marked as changed whenever the archive is replaced.
 */
#include <gtest/gtest.h>

#include "data/material_table.h"
#include "lua/lua_host.h"
#include "lua/script_loading.h"
#include "lua/seed_state.h"
#include "lua/shared_state.h"
#include "switch_guard.h"
#include "world/biome_map.h"
#include "world/biome_modifiers.h"
#include "world/material_rules.h"
#include "world/world_api_tables.h"
#include "world/world_fixture.h"
#include "world/world_switches.h"

namespace kr {
namespace {

using test::ScratchArchive;

// Each call has its purpose below. The death count shows which run filled the entry, and
// material_max is set twice to test the order of settings. The value 300 is too large for its
// field, and the object "other" must be ignored.
constexpr const char* kModifierScript = R"(
function init_biome_modifiers()
    local deaths = StatsGlobalGetValue("death_count")
    BiomeSetValue("data/biome/a.xml", "deaths", deaths)
    BiomeSetValue("data/biome/a.xml", "mModifierUIDescription", "Windy")
    BiomeMaterialSetValue("data/biome/a.xml", "rock", "material_max", "0.3")
    BiomeMaterialSetValue("data/biome/a.xml", "rock", "material_max", "0.6")
    BiomeVegetationSetValue("data/biome/a.xml", "grass", "probability", 0.5)
    BiomeObjectSetValue("data/biome/a.xml", "modifiers", "fog_of_war_delta", 300)
    BiomeObjectSetValue("data/biome/a.xml", "modifiers", "everything_is_conductive", true)
    BiomeObjectSetValue("data/biome/b.xml", "other", "dust_amount", 3)
end
)";

// Packs one biome and the given script. The two rock components stand in the file against the
// order of their material_index, and only the second in index order has a hue. Reading a value
// back therefore shows which of the two is used.
ScratchArchive modifier_world(const std::string& script = kModifierScript) {
    std::vector<WakFile> files = test::world_files({{"data/biome/a.xml", 0x808080,
                                                     R"(<Biome><Topology name="top" depth="12"/><Materials>
             <MaterialComponent material_index="2" material_name="rock" material_min="0.1" material_max="0.2" hue="blue"/>
             <MaterialComponent material_index="1" material_name="rock" material_min="0.5"/>
           </Materials></Biome>)"}},
                                                   test::map_png(70, 48, [](int, int) { return 0x808080u; }));
    files.push_back({"data/scripts/biome_modifiers.lua", test::bytes_of(script)});
    mark_scripts_changed();  // compiled scripts are kept process-wide by path
    return ScratchArchive(files);
}

// The second call comes with the same seed but a death count of 5, so a stored "3" proves that the
// script did not run again. Both settings of material_max are kept in the list, in the order of
// the calls.
TEST(BiomeRules, ModifierScriptRunsOncePerSeed) {
    ScratchArchive a = modifier_world();
    set_death_count(3);
    run_biome_modifiers(a.wak(), 11);
    set_death_count(5);
    run_biome_modifiers(a.wak(), 11);
    const BiomeModifierEntry* e = find_biome_modifiers("data/biome/a.xml");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->values.at("deaths"), "3") << "the second request with the same seed did not run the script";
    EXPECT_EQ(e->material_settings.size(), 2u);
    EXPECT_EQ(e->vegetation_settings[0].value, "0.5");
    EXPECT_EQ(find_biome_modifiers("data/biome/b.xml"), nullptr) << "another object creates no entry";
    BiomeValues v = biome_values("data/biome/a.xml");
    // The script asked for 300, and the field stops at 255.
    EXPECT_EQ(v.fog_of_war_delta, 255);
    EXPECT_TRUE(v.everything_is_conductive);

    // The modified maximum reaches the material rules: the later value wins.
    MaterialTable materials;
    materials.load("<Materials><CellData name=\"air\"/><CellData name=\"rock\"/></Materials>");
    std::vector<BiomeSetting> sets = biome_material_modifiers("data/biome/a.xml");
    // With the maximum at 0.6, the value 0.55 is still rock and 0.65 is not. Had the earlier 0.3
    // won, 0.55 would also give material 0.
    BiomeMaterialRules rules = load_biome_material_rules(a.wak(), "data/biome/a.xml", materials, &sets);
    EXPECT_EQ(rules.material_at(0.55f, 0, 0), 1);
    EXPECT_EQ(rules.material_at(0.65f, 0, 0), 0);

    BiomeMap map(a.wak(), "data/biome/_biomes_all.xml");
    EXPECT_EQ(biome_values_at(map, 0, 0).fog_of_war_delta, 255);
    EXPECT_EQ(biome_values_at(map, -1e12, 0).fog_of_war_delta, 0) << "outside the map: defaults";

    run_biome_modifiers(a.wak(), 12);
    EXPECT_EQ(find_biome_modifiers("data/biome/a.xml")->values.at("deaths"), "5") << "a new seed rebuilds";
    // The death count outlives the test, so it is put back for those that follow.
    set_death_count(0);
}

TEST(BiomeRules, ModifierLogAndSwitches) {
    ScratchArchive a = modifier_world();
    std::string out;
    {
        test::SwitchGuard mod_log(world_switches().mod_log, true);
        testing::internal::CaptureStdout();
        run_biome_modifiers(a.wak(), 21);
        out = testing::internal::GetCapturedStdout();
    }
    // The two values are deaths and mModifierUIDescription, and the second also supplies the
    // label. Both calls for material_max are counted, though they set the same field.
    EXPECT_EQ(out, "biome modifier data/biome/a.xml: Windy (2 material, 1 vegetation, 2 values, modifiers)\n");

    {
        test::SwitchGuard none(world_switches().no_biome_modifiers, true);
        // A new seed is needed here too: with seed 21 the call would return early and the old
        // entry would still be there. With modifiers off the entries are cleared and biome_values
        // falls back to its defaults.
        run_biome_modifiers(a.wak(), 22);
    }
    EXPECT_EQ(find_biome_modifiers("data/biome/a.xml"), nullptr);
    EXPECT_EQ(biome_values("data/biome/a.xml").projectile_drag_coeff, 1.0f);

    ScratchArchive broken =
        modifier_world("function init_biome_modifiers() BiomeSetValue('p', 'k', 'v') error('boom') end");
    testing::internal::CaptureStderr();
    // An error in the script goes to stderr and does not throw, so the world can still be built.
    run_biome_modifiers(broken.wak(), 23);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("biome modifiers: "), std::string::npos);
    EXPECT_NE(err.find("boom"), std::string::npos);
    EXPECT_NE(find_biome_modifiers("p"), nullptr) << "what was set before the error stays";
}

TEST(BiomeRules, ForcedModifier) {
    ScratchArchive a = modifier_world(R"(
function init_biome_modifiers() end
function get_modifier(name) return { name = name } end
function apply_modifier_from_data(path, m) BiomeSetValue(path, "forced", m.name) end
)");
    // The first colon splits path and modifier name. The quotes and the backslash would break the
    // Lua text if the two parts were pasted in unescaped.
    const std::string forced = "data/biome/\"a\".xml:wet\\fog";
    {
        test::SwitchGuard force(world_switches().force_mod, forced);
        run_biome_modifiers(a.wak(), 31);
    }
    {
        // Without a colon there is nothing to split, so no modifier is forced. The run still
        // clears the entry made with seed 31, which the next check relies on. The type is spelled
        // out because the value is a string literal and not a std::string.
        test::SwitchGuard<std::string> force(world_switches().force_mod, "no colon");
        run_biome_modifiers(a.wak(), 32);
    }
    EXPECT_EQ(find_biome_modifiers("data/biome/\"a\".xml"), nullptr) << "the second seed rebuilt without forcing";
    run_biome_modifiers(a.wak(), 33);
    {
        test::SwitchGuard force(world_switches().force_mod, forced);
        run_biome_modifiers(a.wak(), 34);
    }
    const BiomeModifierEntry* e = find_biome_modifiers("data/biome/\"a\".xml");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->values.at("forced"), "wet\\fog") << "both names reach the script as literals";
}

// Reads values through the bound Lua functions. What a script has set goes before the biome file,
// and a name found in neither gives nil.
TEST(BiomeRules, BiomeGetFunctions) {
    ScratchArchive a = modifier_world("function init_biome_modifiers() end");
    // The empty script clears what earlier tests stored, so the calls below start without entries.
    run_biome_modifiers(a.wak(), 41);
    SeedState seed;
    LuaHost host(a.wak(), &seed);
    // The functions have to be bound before the text runs, or its first call would meet a nil
    // global.
    bind_api(host, LuaHostKind::BiomeModifier, ApiFamily::Biome, biome_api());
    std::string error;
    // A set value comes back as text, "3", while depth read from the file is the number 12. For
    // rock the component with material_index 1 answers, hence material_min 0.5 and no hue,
    // although the other component is first in the file and has one. Setting hue twice leaves the
    // later value. A failed assert stops the text and ends up in error.
    const bool ok = host.run_string(R"(
        BiomeSetValue("data/biome/a.xml", "set", 3)
        assert(BiomeGetValue("data/biome/a.xml", "set") == "3")
        assert(BiomeGetValue("data/biome/a.xml", "depth") == 12)
        assert(BiomeGetValue("data/biome/a.xml", "name") == "top")
        assert(BiomeGetValue("data/biome/a.xml", "nothing") == nil)
        assert(BiomeGetValue("data/biome/none.xml", "depth") == nil)
        assert(BiomeMaterialGetValue("data/biome/a.xml", "rock", "material_min") == 0.5)
        assert(BiomeMaterialGetValue("data/biome/a.xml", "rock", "hue") == nil)
        BiomeMaterialSetValue("data/biome/a.xml", "rock", "hue", "red")
        BiomeMaterialSetValue("data/biome/a.xml", "rock", "hue", "green")
        assert(BiomeMaterialGetValue("data/biome/a.xml", "rock", "hue") == "green")
        BiomeObjectSetValue("data/biome/a.xml", "modifiers", "no_such_field", 1)
    )",
                                    "biome_get", &error);
    EXPECT_TRUE(ok) << error;
    const BiomeModifierEntry* e = find_biome_modifiers("data/biome/a.xml");
    ASSERT_NE(e, nullptr);
    // An unknown field still marks the entry as having modifiers, but it changes no value, so
    // dust_amount keeps its default.
    EXPECT_TRUE(e->has_modifiers);
    EXPECT_EQ(biome_values("data/biome/a.xml").dust_amount, 0.0f);
}

}  // namespace
}  // namespace kr

/*
 * Loads small biome XML files from a scratch archive and checks which material number their rules
 * give for a value and a world cell. The components are filtered and sorted while loading,
 * overrides from a settings list are applied on top, and a query then takes the first rule that
 * accepts its input. The last tests leave the archive out and check how modifier text is parsed
 * and how a world position finds its temple flags.
 */
#include <gtest/gtest.h>

#include "data/material_table.h"
#include "world/biome_modifiers.h"
#include "world/material_rules.h"
#include "world/world_fixture.h"

namespace kr {
namespace {

using test::ScratchArchive;

// The materials are numbered in document order: air 0, rock 1, soil 2, gold 3. The numbers
// expected below depend on it, so a new material belongs at the end.
MaterialTable demo_materials() {
    MaterialTable t;
    t.load(R"(<Materials>
        <CellData name="air" cell_type="gas"/>
        <CellData name="rock" cell_type="solid"/>
        <CellData name="soil" cell_type="solid"/>
        <CellData name="gold" cell_type="solid"/>
    </Materials>)");
    return t;
}

// Wraps the component elements in the root a biome file needs. The archive and the material table
// are gone when this returns, so the rules have to own whatever they keep of them.
BiomeMaterialRules rules_of(const std::string& components, const std::vector<BiomeSetting>* set_values = nullptr) {
    ScratchArchive a({{"data/biome/b.xml",
                       test::bytes_of("<Biome><Materials>" + components + "</Materials></Biome>")}});
    return load_biome_material_rules(a.wak(), "data/biome/b.xml", demo_materials(), set_values);
}

TEST(BiomeRules, RangeOrderAndEnabled) {
    BiomeMaterialRules r = rules_of(R"(
        <MaterialComponent material_index="2" material_name="gold" material_min="0.2" material_max="0.5"/>
        <MaterialComponent material_index="1" material_name="soil" material_min="0.2" material_max="0.5"/>
        <MaterialComponent material_index="1" material_name="rock" material_min="0.2" material_max="0.9"/>
        <MaterialComponent material_index="0" material_name="air" _enabled="0" material_min="0" material_max="1"/>
        <MaterialComponent material_index="0" material_name="gold" _enabled="off" material_min="0" material_max="1"/>
        <MaterialComponent material_index="3" material_name="air" _enabled="true" material_min="0.9" material_max="1"/>
        <MaterialComponent material_index="4" material_name="unknown" material_min="0" material_max="10"/>
        <MaterialComponent material_index="5" material_name="gold"/>
        <Other material_name="gold" material_min="0" material_max="10"/>)");
    // Nine elements give six rules: the two disabled by "0" and "off" are dropped and Other is not
    // a component. The unknown material and the component without a range still count.
    ASSERT_EQ(r.rule_count(), 6u);
    EXPECT_EQ(r.material_of(0), 2) << "soil before rock: equal indexes keep document order";
    EXPECT_EQ(r.material_of(1), 1);
    // Sorted by index the rules are soil, rock, gold, air, unknown, gold, so position 4 is the
    // name missing from the table.
    EXPECT_EQ(r.material_of(4), -1);
    // Soil, rock and gold all accept 0.2; soil comes first in the sorted order and wins.
    EXPECT_EQ(r.material_at(0.2f, 0, 0), 2) << "the minimum is accepted";
    // 0.5 ends the ranges of soil and gold, which leaves rock with 0.2 to 0.9.
    EXPECT_EQ(r.material_at(0.5f, 0, 0), 1) << "the maximum is refused";
    EXPECT_EQ(r.material_at(0.95f, 0, 0), 0) << "air of index 3 matches (material 0)";
    EXPECT_EQ(r.material_at(0.1f, 0, 0), 0) << "no rule matches";
    // Both 0 to 10 ranges would contain 5.0, but one names an unknown material and the other sits
    // in an element that is not a component.
    EXPECT_EQ(r.material_at(5.0f, 0, 0), 0) << "an unknown material is skipped; equal defaults never match";
}

TEST(BiomeRules, LimitYAndSetValues) {
    // The settings apply in list order, taking the maximum from 0.5 to 0.3 and then 0.8. The last
    // entry names a material without a component and changes nothing.
    std::vector<BiomeSetting> sets = {{"soil", "material_max", "0.3"},
                                      {"soil", "material_max", "0.8"},
                                      {"soil", "limit_y", "1"},
                                      {"nothing", "material_min", "0"}};
    BiomeMaterialRules r = rules_of(R"(
        <MaterialComponent material_name="soil" material_min="0.2" material_max="0.5" limit_min_y="10"/>)",
                                    &sets);
    EXPECT_EQ(r.material_at(0.7f, 0, 10), 2) << "the later set-value wins";
    // Both ends of the height range are accepted: 10 and 512 match, 9 and 513 do not.
    EXPECT_EQ(r.material_at(0.7f, 0, 512), 2);
    EXPECT_EQ(r.material_at(0.7f, 0, 9), 0) << "limit_y from a set-value the element lacks";
    EXPECT_EQ(r.material_at(0.7f, 0, 513), 0);
}

TEST(BiomeRules, PolkaProbability) {
    // Lattice cells of 20 x 20 world cells with at least one cell of the rare material.
    auto dots = [](const std::string& probability) {
        // The value 0.5 used below lies well inside the range 0 to 1, so the range never refuses a
        // cell and the probability alone separates the two counts.
        BiomeMaterialRules r = rules_of(
            "<MaterialComponent material_name=\"gold\" material_min=\"0\" material_max=\"1\" is_rare=\"1\" "
            "rare_use_polka=\"true\" rare_required_min=\"0\" rare_polka_probability=\"" +
            probability + "\"/>");
        int cells = 0;
        for (int cy = 0; cy < 10; ++cy)
            for (int cx = 0; cx < 10; ++cx) {
                bool hit = false;
                // Stops at the first gold cell (material 3). Lattice cell (9, 9), for example,
                // covers 180 to 199 on both axes.
                for (int y = 0; y < 20 && !hit; ++y)
                    for (int x = 0; x < 20 && !hit; ++x) hit = r.material_at(0.5f, cx * 20 + x, cy * 20 + y) == 3;
                cells += hit;
            }
        return cells;
    };
    EXPECT_EQ(dots("0"), 0);
    EXPECT_EQ(dots("1"), 100) << "with probability 1 every lattice cell has a dot";
    EXPECT_EQ(polka_strength(3.5f, 7.5f, 0.2f, 0.65f, 0.0f, false), 0.0f);
}

// A biome without materials and a path absent from the archive both load as an empty rule set
// instead of failing, and the empty set answers 0.
TEST(BiomeRules, MissingFileOrMaterials) {
    ScratchArchive a({{"data/biome/b.xml", test::bytes_of("<Biome/>")}});
    EXPECT_EQ(load_biome_material_rules(a.wak(), "data/biome/b.xml", demo_materials(), nullptr).rule_count(), 0u);
    EXPECT_EQ(load_biome_material_rules(a.wak(), "data/biome/no.xml", demo_materials(), nullptr).material_at(1, 0, 0),
              0);
}

TEST(BiomeRules, ModifierValueFields) {
    struct Case {
        const char* field;
        const char* text;
        int32_t fog;
        bool conductive;
    };
    // The fog value is clamped to -128 .. 255, loses its fraction, and becomes 0 for text that is
    // no number. For the flag "true" and "1" count as set, "yes" does not.
    const Case cases[] = {
        {"fog_of_war_delta", "300", 255, false},       {"fog_of_war_delta", "-200", -128, false},
        {"fog_of_war_delta", "1.9", 1, false},         {"fog_of_war_delta", "junk", 0, false},
        {"everything_is_conductive", "yes", 0, false}, {"everything_is_conductive", "true", 0, true},
        {"everything_is_conductive", "1", 0, true},
    };
    for (const Case& c : cases) {
        // Fresh values for each case, so the field the case does not name must still hold its
        // default.
        BiomeValues v;
        // The result tells whether the field name is known, not whether the text could be parsed:
        // "junk" returns true as well.
        EXPECT_TRUE(set_biome_value_field(v, c.field, c.text));
        EXPECT_EQ(v.fog_of_war_delta, c.fog) << c.field << " " << c.text;
        EXPECT_EQ(v.everything_is_conductive, c.conductive) << c.field << " " << c.text;
    }
    BiomeValues v;
    EXPECT_FALSE(set_biome_value_field(v, "no_such_field", "3"));
    EXPECT_TRUE(set_biome_value_field(v, "projectile_drag_coeff", "0.5"));
    EXPECT_EQ(v.projectile_drag_coeff, 0.5f);
}

TEST(BiomeRules, TempleState) {
    // The keys end in column and row. Column 0 starts at x -16384 and one cell further left is
    // column -1, so the division must round down; y 1024 and 1100 both fall in row 2. Either kind
    // of flag is enough, but only with the value "1".
    std::map<std::string, std::string> g = {{"TEMPLE_COLLAPSED_0_2", "1"}, {"TEMPLE_LEAKED_-1_2", "2"}};
    EXPECT_TRUE(temple_state_at(-16384, 1024, g));
    EXPECT_FALSE(temple_state_at(-16385, 1024, g)) << "column -1, and the value 2 does not count";
    g["TEMPLE_LEAKED_-1_2"] = "1";
    EXPECT_TRUE(temple_state_at(-16385, 1100, g));
}

}  // namespace
}  // namespace kr

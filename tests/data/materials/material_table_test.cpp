/*
 * Checks how material XML becomes a MaterialTable: inheritance, redefinition, loose variants,
 * colour lookup, tags, nested properties, reactions and the joining of game and mod files. Most
 * cases go through load_doc, which wraps a body in the root element, while load_error turns a
 * failed load into its message. Indices follow the order in which names first appear, and the
 * lookup tables refer to materials by these indices. Duplicates are settled by different rules in
 * different places, so several cases pin down which one wins.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "data/fixtures/scratch_archive.h"
#include "data/material_document.h"
#include "data/material_table.h"

namespace kr {
namespace {

MaterialTable load_doc(const std::string& body) {
    MaterialTable t;
    t.load("<Materials>" + body + "</Materials>");
    return t;
}

// Returns a marker text on success, so a document that loads by mistake shows up as a readable
// mismatch. Exceptions other than runtime_error pass through and fail the test.
std::string load_error(const std::string& doc) {
    try {
        MaterialTable t;
        t.load(doc);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(loaded)";
}

// Children stand before their parents here, so parents must be resolved after the whole document
// is read. hot_rock gets hp 3000 through two levels, while its own density and tags replace the
// inherited ones.
TEST(MaterialTable, InheritsFromParentsDefinedLater) {
    MaterialTable t = load_doc(R"(
        <CellDataChild name="wet_rock" _parent="rock" />
        <CellDataChild name="hot_rock" _parent="wet_rock" tags="[hot]" density="9" />
        <CellData name="rock" cell_type="solid" wang_color="ff808080" tags="[static],[meltable]" density="4"
                  hp="3000"><Graphics color="ff707070" texture_file="data/rock.png"/></CellData>
        <CellData name="plain" _parent="rock" />)");
    ASSERT_EQ(t.size(), 4u);
    const MaterialDef* wet = t.find("wet_rock");
    ASSERT_NE(wet, nullptr);
    // Resolving a parent first must not change the numbering: wet_rock comes first in the document
    // and keeps index 0.
    EXPECT_EQ(wet->index, 0);
    EXPECT_EQ(wet->parent, "rock");
    EXPECT_EQ(wet->cell_type, kCellSolid);
    EXPECT_EQ(wet->wang_color, 0xff808080u);
    EXPECT_EQ(wet->graphics_color, 0xff707070u);
    EXPECT_EQ(wet->texture_file, "data/rock.png");
    EXPECT_EQ(wet->tags, (std::vector<std::string>{"static", "meltable"}));
    EXPECT_EQ(wet->prop_int("hp", 0), 3000);
    // The name is not among the properties, so a child cannot inherit its parent's name through
    // them.
    EXPECT_EQ(wet->props.count("name"), 0u);

    const MaterialDef* hot = t.find("hot_rock");
    EXPECT_EQ(hot->index, 1);
    EXPECT_EQ(hot->tags, std::vector<std::string>{"hot"});  // replaced, not merged
    EXPECT_EQ(hot->prop_float("density", 0), 9.0f);
    EXPECT_EQ(hot->prop_int("hp", 0), 3000);
    EXPECT_EQ(hot->props.at("tags"), "[hot]");

    // A CellData never inherits, even with a _parent.
    const MaterialDef* plain = t.find("plain");
    EXPECT_EQ(plain->cell_type, kCellNone);
    EXPECT_TRUE(plain->tags.empty());
    EXPECT_TRUE(plain->parent.empty());
}

// A later element replaces the earlier one completely but takes over its index, so references by
// index stay valid. Density and colour of the first water are gone. Elements without a name, with
// an empty one or with another tag are skipped, which leaves two materials.
TEST(MaterialTable, RedefinitionKeepsTheFirstIndexAndOnlyTheLastElement) {
    MaterialTable t = load_doc(R"(
        <CellData name="water" cell_type="liquid" density="3" wang_color="ff0000ff" />
        <CellData name="sand" cell_type="liquid" />
        <CellData name="" cell_type="gas" /><CellData cell_type="gas" /><Other name="x" />
        <CellData name="water" cell_type="gas" lifetime="5" lifetime="9" />)");
    ASSERT_EQ(t.size(), 2u);
    const MaterialDef* w = t.find("water");
    EXPECT_EQ(w->index, 0);
    EXPECT_EQ(w->cell_type, kCellGas);
    EXPECT_EQ(w->props.count("density"), 0u);
    EXPECT_EQ(w->wang_color, 0u);
    EXPECT_EQ(w->prop_int("lifetime", 0), 5);  // first occurrence within one element
    // Names are matched with their case.
    EXPECT_EQ(t.find("Water"), nullptr);
}

// Messages are compared in full. A cycle is reported at the first of its members in the document,
// and a child without _parent fails like one whose parent has an empty name, so that message ends
// in a space.
TEST(MaterialTable, StructuralFaultsThrowTheirMessages) {
    const std::pair<std::string, std::string> cases[] = {
        {"<Material/>", "materials: root is not <Materials>"},
        {"<Materials><CellDataChild name=\"a\" _parent=\"b\"/><CellDataChild name=\"b\" _parent=\"a\"/></Materials>",
         "materials: parent cycle at a"},
        {"<Materials><CellData name=\"z\"/><CellDataChild name=\"self\" _parent=\"self\"/></Materials>",
         "materials: parent cycle at self"},
        {"<Materials><CellDataChild name=\"a\" _parent=\"nothere\"/></Materials>",
         "materials: a has unknown parent nothere"},
        {"<Materials><CellDataChild name=\"a\"/></Materials>", "materials: a has unknown parent "},
        {"<Materials><CellData name=\"a\">", "xml: unclosed element CellData at offset 30"},
    };
    for (const auto& [doc, error] : cases) EXPECT_EQ(load_error(doc), error) << doc;
}

// The longest chain comes first: m49999 needs m49998 and so on down to m0 at the very end.
// Resolving it with one call per ancestor could exhaust the stack.
TEST(MaterialTable, LongParentChainsResolveWithoutDeepRecursion) {
    std::string body;
    const int n = 50000;
    for (int i = n - 1; i > 0; --i)
        body += "<CellDataChild name=\"m" + std::to_string(i) + "\" _parent=\"m" + std::to_string(i - 1) + "\"/>";
    body += "<CellData name=\"m0\" cell_type=\"liquid\" tags=\"[deep]\"/>";
    MaterialTable t = load_doc(body);
    EXPECT_EQ(t.find("m" + std::to_string(n - 1))->tags, std::vector<std::string>{"deep"});
    EXPECT_EQ(t.find("m1")->cell_type, kCellLiquid);
}

// A variant needs a liquid that is both static and sand, so water_static and gravel get none. The
// variant is a copy with liquid_static set to 0, appended at index 4.
TEST(MaterialTable, LooseVariantsOfStaticSandLiquids) {
    MaterialTable t = load_doc(R"(
        <CellData name="air" />
        <CellData name="sand_static" cell_type="liquid" liquid_static="1" liquid_sand="1" tags="[sand]"
                  wang_color="ffaabbcc" />
        <CellData name="water_static" cell_type="liquid" liquid_static="1" />
        <CellData name="gravel" cell_type="solid" liquid_static="1" liquid_sand="1" />)");
    t.add_loose_variants();
    ASSERT_EQ(t.size(), 5u);
    const MaterialDef* v = t.find("sand_static#loose");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->index, 4);
    EXPECT_EQ(v->props.at("liquid_static"), "0");
    EXPECT_EQ(v->tags, std::vector<std::string>{"sand"});
    // The two lists are opposite lookups: canonical leads from variant 4 back to 1, and loose_of
    // from 1 to 4. A material without a variant has itself as canonical and -1 in loose_of.
    EXPECT_EQ(t.canonical, (std::vector<int>{0, 1, 2, 3, 1}));
    EXPECT_EQ(t.loose_of, (std::vector<int>{-1, 4, -1, -1, -1}));
    EXPECT_EQ(t.loose_variant_of(1), 4);
    EXPECT_EQ(t.loose_variant_of(0), -1);
    // An index beyond the table gives -1 instead of reading past the list.
    EXPECT_EQ(t.loose_variant_of(99), -1);
    EXPECT_EQ(t.by_wang_color.at(0xffaabbccu), 1);  // never the variant
    EXPECT_TRUE(read_liquid_gas_props(*t.find("sand_static")).is_static);
    EXPECT_FALSE(read_liquid_gas_props(*v).is_static);
}

// Materials a and b have the same colour, as hex digits match in either case, and the lower index
// keeps the entry. A colour of 0, or one that cannot be read, is left out of the lookup.
TEST(MaterialTable, FirstWangColourWins) {
    MaterialTable t = load_doc(R"(
        <CellData name="a" wang_color="ff112233" /><CellData name="b" wang_color="FF112233" />
        <CellData name="c" wang_color="0" /><CellData name="d" wang_color="zz" />)");
    EXPECT_EQ(t.by_wang_color.size(), 1u);
    EXPECT_EQ(t.by_wang_color.at(0xff112233u), 0);
}

// Only text after an opening bracket counts, and each closing bracket emits what has been
// collected so far. In "[a]b]" the first one emits a, then b is added and the second emits ab.
TEST(MaterialTable, TagListSplitting) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"[fire],[meltable]", {"fire", "meltable"}},
        {"[a]b]", {"a", "ab"}},
        {"fire", {}},
        {"[x]tail", {"x"}},
        {"", {}},
        {"[]", {""}},
    };
    for (const auto& [text, tags] : cases) EXPECT_EQ(split_tag_list(text), tags) << text;
}

// Nested elements are flattened into properties with dotted names. A status list is joined as
// type:amount; with 1 for a missing amount, and foreign elements in it are skipped.
TEST(MaterialTable, StatusListsExplosionsAndProperties) {
    MaterialTable t = load_doc(R"(
        <CellData name="p" hp="1.9" liquid_viscosity="abc">
          <StatusEffects>
            <Ingestion><StatusEffect type="x" amount="2"/><Other/><StatusEffect type="y"/></Ingestion>
            <Stains></Stains>
          </StatusEffects>
          <ExplosionConfig damage="3" radius="4" damage="5" />
        </CellData>
        <CellDataChild name="q" _parent="p"><StatusEffects><Ingestion/></StatusEffects></CellDataChild>)");
    const MaterialDef& p = *t.find("p");
    EXPECT_EQ(p.props.at("status.ingestion"), "x:2;y:1;");
    EXPECT_EQ(p.props.at("status.stains"), "");
    // Unlike the attributes of the material element itself, where the first of two equal names
    // counts.
    EXPECT_EQ(p.props.at("explosion.damage"), "5");  // the last wins here
    EXPECT_EQ(p.props.at("explosion.radius"), "4");
    EXPECT_EQ(p.prop_int("hp", 0), 1);
    EXPECT_FLOAT_EQ(p.prop_float("hp", 0), 1.9f);
    EXPECT_EQ(p.prop_float("absent", 2.5f), 2.5f);
    EXPECT_EQ(p.prop_int("absent", 7), 7);
    // An empty list is still a value, so it overrides the parent's list instead of inheriting it.
    EXPECT_EQ(t.find("q")->props.at("status.ingestion"), "");

    LiquidGasProps lg = read_liquid_gas_props(p);
    // A value that is present but not a number reads as 0; the default applies only when the
    // property is absent.
    EXPECT_EQ(lg.liquid_viscosity, 0);  // unreadable number
    EXPECT_EQ(lg.density, 1.0f);
    EXPECT_EQ(lg.liquid_gravity, 0.5f);
    EXPECT_EQ(lg.gas_downwards_speed, 90);
    EXPECT_FALSE(lg.is_static);
}

// A reaction nested in a material is ignored. Of repeated attributes the first counts, so
// input_cell1 is water and lava is dropped.
TEST(MaterialTable, ReactionsFromTheRootOnly) {
    MaterialTable t = load_doc(R"(
        <CellData name="a"><Reaction input_cell1="a" input_cell2="a" /></CellData>
        <Reaction input_cell1="water" input_cell1="lava" output_cell2="steam" probability="12.5"
                  direction="top" direction="left" probability="99" entity="e.xml" />
        <Reaction />)");
    ASSERT_EQ(t.reactions.size(), 2u);
    const ReactionDef& r = t.reactions[0];
    EXPECT_EQ(r.input_cells[0], "water");
    EXPECT_EQ(r.input_cells[1], "");
    EXPECT_EQ(r.output_cells[1], "steam");
    EXPECT_FLOAT_EQ(r.probability, 12.5f);
    // Cells and probability go to their own fields, and attrs keeps only the rest, here direction
    // and entity.
    EXPECT_EQ(r.attrs.size(), 2u);
    EXPECT_EQ(r.attrs.at("direction"), "top");
    EXPECT_EQ(r.attrs.at("entity"), "e.xml");
    // A reaction without attributes still takes a place in the list, with a probability of 0.
    EXPECT_EQ(t.reactions[1].probability, 0.0f);
}

// The game's file comes first and the inner text of each usable mod file is added in list order,
// so a mod can redefine a material without moving its index. Files that are missing, lack the
// closing tag or have it before the opening one are skipped without an error.
TEST(MaterialTable, DocumentAssembledFromTheGameAndModFiles) {
    test::ScratchArchive archive({
        {"data/materials.xml",
         test::bytes_of("<?xml version=\"1.0\"?>\n<Materials version=\"1\">\n<CellData name=\"water\" "
                        "density=\"1\"/>\n</Materials>\n")},
        {"mods/m/materials.xml",
         test::bytes_of("<Materials><CellData name=\"water\" density=\"5\"/><CellData name=\"goo\"/></Materials>")},
        {"mods/broken/materials.xml", test::bytes_of("<Materials><CellData name=\"ghost\"/>")},
        {"mods/inverted/materials.xml", test::bytes_of("</Materials><Materials")},
    });
    const std::string doc =
        assemble_material_document(archive.wak(), {"mods/broken/materials.xml", "mods/missing.xml",
                                                   "mods/inverted/materials.xml", "mods/m/materials.xml"});
    // The XML declaration and the root's version attribute are gone: only the text between the
    // root tags is kept, inside one new root.
    EXPECT_EQ(doc,
              "<Materials>\n<CellData name=\"water\" density=\"1\"/>\n"
              "<CellData name=\"water\" density=\"5\"/><CellData name=\"goo\"/></Materials>");
    MaterialTable t;
    t.load(doc);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t.find("water")->index, 0);
    EXPECT_EQ(t.find("water")->prop_int("density", 0), 5);
    EXPECT_EQ(t.find("ghost"), nullptr);

    // Unlike a mod file, the game's own material file is required, so assembling without it
    // throws.
    test::ScratchArchive empty({{"data/other.xml", test::bytes_of("<Materials/>")}});
    try {
        assemble_material_document(empty.wak(), {});
        FAIL() << "expected a throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "data/materials.xml not in archive");
    }
}

}  // namespace
}  // namespace kr

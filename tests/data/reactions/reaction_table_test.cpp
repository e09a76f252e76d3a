/*
 * Builds reaction tables from small inline material lists and compares the packed words exactly.
 * For n materials, lookup holds a normal region and then a fast region of n * (n + 1) words each,
 * with n * n pair cells followed by one maximum probability per material, and ends with n
 * canonical material indices. A pair cell gives a start and a count into entries, where an entry
 * takes five words. The helpers follow a cell to its entries, so a test can check one pair without
 * knowing where its entries sit in the whole array.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "data/fixtures/final_material_table.h"
#include "data/fixtures/scratch_archive.h"
#include "data/material_document.h"
#include "data/material_table.h"
#include "data/reaction_table.h"

namespace kr {
namespace {

using Words = std::vector<uint32_t>;

// The entry at position e, five words.
Words entry(const ReactionTable& r, uint32_t e) {
    return Words(r.entries.begin() + 5 * e, r.entries.begin() + 5 * (e + 1));
}

// The entries a pair cell points at.
std::vector<Words> pair_entries(const ReactionTable& r, size_t region, int a, int b) {
    // The region is the index of its first cell: 0 for normal reactions, n * (n + 1) for fast
    // ones. The upper 24 bits of the cell are the first entry and the low 8 bits the count, so
    // 0x101 means one entry starting at entry 1, and 0 means no entries.
    const uint32_t cell = r.lookup[region + size_t(a) * r.material_count + size_t(b)];
    std::vector<Words> out;
    for (uint32_t e = cell >> 8; e < (cell >> 8) + (cell & 0xFF); ++e) out.push_back(entry(r, e));
    return out;
}

constexpr const char* kFiveMaterials = R"(<Materials>
  <CellData name="water" cell_type="liquid" />
  <CellData name="lava" cell_type="liquid" tags="[hot]" />
  <CellData name="steam" cell_type="gas" />
  <CellData name="rock_static" cell_type="solid" />
  <CellData name="sand" cell_type="liquid" liquid_sand="1" />
  <Reaction probability="80" input_cell1="water" input_cell2="lava" output_cell1="steam" output_cell2="rock_static" />
</Materials>)";

TEST(ReactionTable, GoldenWaterAndLava) {
    test::ScratchArchive archive({{"data/materials.xml", test::bytes_of(kFiveMaterials)}});
    MaterialTable t;
    t.load(assemble_material_document(archive.wak(), {}));
    t.add_loose_variants();
    ReactionTable r = build_reaction_table(t);

    // n = 5, P = 30: normal pairs 0..24, maxima 25..29, fast 30..59, canonical map 60..64.
    Words lookup(65, 0);
    lookup[0 * 5 + 1] = (0 << 8) | 1;  // (water, lava): entry 0
    lookup[1 * 5 + 0] = (1 << 8) | 1;  // (lava, water): entry 1, the mirror
    // The maxima follow the 25 pair cells. Both materials get 8000, which is probability 80 in
    // hundredths, because the mirror entry makes lava a first input too.
    lookup[25 + 0] = 8000;
    lookup[25 + 1] = 8000;
    for (uint32_t i = 0; i < 5; ++i) lookup[60 + i] = i;
    EXPECT_EQ(r.material_count, 5u);
    EXPECT_EQ(r.lookup, lookup);
    // Word 0 packs the first output in the low half and the second in the high half, so steam (2)
    // and rock_static (3) give 0x00030002. 0x1F40 is 8000. Word 2 is all ones without a third
    // input or output, and the top bit of word 4 marks the mirror.
    EXPECT_EQ(r.entries, (Words{
                             0x00030002, 0x00001F40, 0xFFFFFFFF, 0x00030000, 0x00000000,  // steam | rock_static
                             0x00020003, 0x00001F40, 0xFFFFFFFF, 0x00030000, 0x80000000,  // rock_static | steam
                         }));
    EXPECT_EQ(reaction_summary_line(r),
              "reactions: 1 expanded to 2 pair entries (0 with three inputs, 0 with entities)\n");
}

// The expected words here show how the options pack. Word 3 holds radius 1 in its lowest byte,
// radius 2 in the next, then four flag bits and a 12-bit lifetime, so 0xFFFAFF03 reads as lifetime
// 4095, flags 0xA, radii 255 and 3. The upper half of word 1 carries the direction: left is 3, and
// its mirror is 4.
TEST(ReactionTable, FlagWordsFastRegionAndEntities) {
    MaterialTable t = test::final_material_table(R"(
        <CellData name="water" /><CellData name="lava" /><CellData name="steam" />
        <CellData name="rock_static" /><CellData name="sand" />
        <Reaction probability="0.5" fast_reaction="1" input_cell1="water" input_cell2="sand" output_cell2="steam"
                  direction="left" blob_radius1="3" blob_radius2="300" blob_restrict_to_input_material1="0"
                  req_lifetime="5000" destroy_horizontally_lonely_pixels="1" entity="data/e.xml" />
        <Reaction probability="1" fast_reaction="0" input_cell1="water" input_cell2="water" direction="top"
                  blob_radius1="-4" req_lifetime="-1" entity="data/e.xml" />
        <Reaction probability="1" input_cell1="lava" input_cell2="lava" entity="data/f.xml" direction="up" />)");
    ReactionTable r = build_reaction_table(t);
    const size_t P = 30;
    // radius1 3, radius2 clamped to 255, restrict1 off, restrict2 on, lonely, lifetime 4095.
    EXPECT_EQ(pair_entries(r, P, 0, 4), (std::vector<Words>{{0x0002FFFF, 0x00030032, 0xFFFFFFFF, 0xFFFAFF03, 1}}));
    // The mirror swaps radii and restrictions and never destroys lonely pixels.
    EXPECT_EQ(pair_entries(r, P, 4, 0),
              (std::vector<Words>{{0xFFFF0002, 0x00040032, 0xFFFFFFFF, 0xFFF103FF, 0x80000001}}));
    // The fast region keeps its own maxima after its own 25 pair cells. Probability 0.5 becomes 50
    // for both water and sand, although water also has a normal reaction with probability 1.
    EXPECT_EQ(r.lookup[P + 25 + 0], 50u);
    EXPECT_EQ(r.lookup[P + 25 + 4], 50u);
    EXPECT_EQ(r.lookup[4 * 5 + 0], 0u);  // nothing in the normal region for that pair
    // A reaction of a material with itself has no mirror; negative values clamp to 0.
    EXPECT_EQ(pair_entries(r, 0, 0, 0), (std::vector<Words>{{0xFFFFFFFF, 0x00010064, 0xFFFFFFFF, 0x00030000, 1}}));
    // The low bits of word 4 are a position in entity_files counted from 1, which leaves 0 for no
    // entity. The two reactions naming data/e.xml share number 1, and data/f.xml gets 2.
    EXPECT_EQ(pair_entries(r, 0, 1, 1), (std::vector<Words>{{0xFFFFFFFF, 0x00000064, 0xFFFFFFFF, 0x00030000, 2}}));
    EXPECT_EQ(r.entity_files, (std::vector<std::string>{"data/e.xml", "data/f.xml"}));
    // Water with sand gives an entry and its mirror, and the two reactions of a material with
    // itself give one entry each: 2 + 1 + 1.
    EXPECT_EQ(r.entry_count, 4);
    EXPECT_EQ(reaction_summary_line(r),
              "reactions: 3 expanded to 4 pair entries (0 with three inputs, 2 with entities)\n");
}

// Probabilities are stored in hundredths, rounded to the nearest whole number and held within 16
// bits: 0.004 gives 0.4 and so 0, 0.006 gives 0.6 and so 1, and 700 would give 70000 but stops at
// 65535. Text that is not a number counts as 0.
TEST(ReactionTable, ProbabilityIsScaledRoundedAndClamped) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"0.004", 0}, {"700", 65535}, {"12.34", 1234}, {"655.35", 65535}, {"-3", 0}, {"abc", 0}, {"0.006", 1},
    };
    for (const auto& [text, expected] : cases) {
        MaterialTable t = test::final_material_table(std::string("<CellData name=\"a\"/><Reaction input_cell1=\"a\" "
                                                                 "input_cell2=\"a\" probability=\"") +
                                                     text + "\"/>");
        ReactionTable r = build_reaction_table(t);
        EXPECT_EQ(r.entries[1], expected) << text;
        // With one material, lookup[0] is the only pair cell and lookup[1] the only maximum of the
        // normal region.
        EXPECT_EQ(r.lookup[1], expected) << text;  // the maximum of material a
    }
}

// The count field of a pair cell has 8 bits, so a pair keeps its first 255 entries and drops the
// later ones. The reactions carry probabilities of 1 to 300 hundredths in written order, so the
// maximum of 255 proves that dropped entries do not raise it, while reaction_count still includes
// them.
TEST(ReactionTable, PairCapOf255Entries) {
    std::string body = "<CellData name=\"water\"/>";
    for (int i = 1; i <= 300; ++i)
        body +=
            "<Reaction input_cell1=\"water\" input_cell2=\"water\" probability=\"" + std::to_string(i / 100.0) + "\"/>";
    ReactionTable r = build_reaction_table(test::final_material_table(body));
    EXPECT_EQ(r.reaction_count, 300);
    EXPECT_EQ(r.entry_count, 255);
    EXPECT_EQ(r.entries.size(), 255u * 5);
    EXPECT_EQ(r.lookup[0], 255u);
    EXPECT_EQ(r.lookup[1], 255u);             // highest probability among the kept entries
    EXPECT_EQ(r.entries[254 * 5 + 1], 255u);  // written order kept
}

TEST(ReactionTable, NoReactionsLeaveOnlyTheCanonicalMap) {
    MaterialTable t = test::final_material_table(
        "<CellData name=\"s\" cell_type=\"liquid\" liquid_static=\"1\" liquid_sand=\"1\"/><CellData name=\"w\"/>"
        "<Reaction input_cell1=\"nothing\" input_cell2=\"w\" probability=\"5\"/>");
    ReactionTable r = build_reaction_table(t);
    // The loose variant makes three materials: s, w and s#loose. Each region then takes 3 * 4
    // words, and the canonical map starts at 24.
    Words lookup(2 * 3 * 4 + 3, 0);
    lookup[24] = 0;
    lookup[25] = 1;
    lookup[26] = 0;  // s#loose stands for s
    EXPECT_EQ(r.lookup, lookup);
    // Without reactions, entries still holds one zeroed entry of five words, so entry_count and
    // not the size of the array tells how many entries are real.
    EXPECT_EQ(r.entries, Words(5, 0));
    EXPECT_EQ(r.entry_count, 0);
    EXPECT_EQ(r.reaction_count, 0);
}

TEST(ReactionTable, TagInputsOutputsAndLooseVariants) {
    MaterialTable t = test::final_material_table(R"(
        <CellData name="air" />
        <CellData name="iron" tags="[meltable],[metal]" />
        <CellData name="iron_molten" cell_type="liquid" />
        <CellData name="copper" tags="[meltable]" />
        <CellData name="lava" tags="[hot]" />
        <CellData name="sand_static" cell_type="liquid" liquid_static="1" liquid_sand="1" tags="[meltable]" />
        <CellData name="steam" />
        <Reaction probability="1" input_cell1="[meltable]" input_cell2="lava" output_cell1="[meltable]_molten"
                  output_cell2="lava" />
        <Reaction probability="2" input_cell1="sand_static" input_cell2="steam" output_cell1="sand_static"
                  output_cell2="[x]" />
        <Reaction probability="3" input_cell1="iron" input_cell2="[meltable]" output_cell2="[x" />
        <Reaction probability="4" input_cell1="lava" input_cell2="lava" input_cell3="[meltable]"
                  output_cell3="steam" />
        <Reaction probability="5" input_cell1="steam" input_cell2="steam" input_cell3="air" output_cell3="[x]_molten" />
        <Reaction probability="6" input_cell1="steam" input_cell2="lava" input_cell3="nothing" />)");
    // 0 air, 1 iron, 2 iron_molten, 3 copper, 4 lava, 5 sand_static, 6 steam, 7 sand_static#loose
    ASSERT_EQ(t.size(), 8u);
    ReactionTable r = build_reaction_table(t);
    // Collects word 0 of each entry of a normal pair. In the expected values the shift binds
    // tighter than the bar, so 2 | 4u << 16 is first output 2 and second output 4.
    auto outputs = [&](int a, int b) {
        std::vector<uint32_t> out;
        for (const Words& e : pair_entries(r, 0, a, b)) out.push_back(e[0]);
        return out;
    };
    // A tag output names the input material with a suffix: iron -> iron_molten, copper has none.
    EXPECT_EQ(outputs(1, 4), (Words{2 | 4u << 16}));
    EXPECT_EQ(outputs(3, 4), (Words{0xFFFF | 4u << 16}));
    EXPECT_EQ(outputs(4, 3), (Words{4 | 0xFFFFu << 16}));  // mirror: outputs swapped
    // The tag reaches the loose variant, and an output naming its own material keeps the variant.
    EXPECT_EQ(outputs(7, 4), (Words{0xFFFF | 4u << 16}));
    EXPECT_EQ(outputs(5, 6), (Words{5 | 0xFFFFu << 16}));
    // The input sand_static covers materials 5 and 7. For 7 the output of the same name becomes 7
    // again, so a loose cell does not turn into the static material.
    EXPECT_EQ(outputs(7, 6), (Words{7 | 0xFFFFu << 16}));
    // A bracket without anything after it, or without a closing bracket, is no output.
    EXPECT_EQ(outputs(1, 1), (Words{0xFFFFFFFF}));
    // The tag also matches iron itself, so the same reaction fills both (iron, iron) and (iron,
    // copper).
    EXPECT_EQ(outputs(1, 3), (Words{0xFFFFFFFF}));
    // Third inputs: a tag without loose variants; "air" is material 0.
    std::vector<uint32_t> third;
    for (const Words& e : pair_entries(r, 0, 4, 4)) third.push_back(e[2]);
    EXPECT_EQ(third, (Words{1 | 6u << 16, 3 | 6u << 16, 5 | 6u << 16}));
    // Word 2 has the third input in the low half and the third output in the high half. Air is
    // index 0, a real material, so only 0xFFFF can mean none.
    EXPECT_EQ(pair_entries(r, 0, 6, 6)[0][2], 0u | 0xFFFFu << 16);
    EXPECT_EQ(r.lookup[6 * 8 + 4], 0u);  // the unknown third input drops the reaction
    EXPECT_EQ(r.reaction_count, 5);
    // This counts reactions and not entries: the tag spreads one of the two over three entries,
    // and the dropped sixth reaction is left out.
    EXPECT_EQ(r.three_input_count, 2);
    // With 8 materials a region takes 8 * 9 = 72 words, so the canonical map starts at 144 and
    // maps loose variant 7 to sand_static, 5.
    EXPECT_EQ(r.lookup[2 * 72 + 7], 5u);
}

TEST(ReactionTable, ResolvesInputCells) {
    MaterialTable t = test::final_material_table(R"(
        <CellData name="a" tags="[t]" />
        <CellData name="s" cell_type="liquid" liquid_static="1" liquid_sand="1" tags="[t]" />)");
    EXPECT_EQ(resolve_reaction_cells(t, "[t]"), (std::vector<int>{0, 1, 2}));
    // A plain name brings in its loose variant as well, while the variant's own name selects only
    // the variant.
    EXPECT_EQ(resolve_reaction_cells(t, "s"), (std::vector<int>{1, 2}));
    EXPECT_EQ(resolve_reaction_cells(t, "s#loose"), (std::vector<int>{2}));
    EXPECT_TRUE(resolve_reaction_cells(t, "").empty());
    EXPECT_TRUE(resolve_reaction_cells(t, "[").empty());
    EXPECT_TRUE(resolve_reaction_cells(t, "zzz").empty());
}

TEST(ReactionTable, EncodingLimitsFailAtBuildTime) {
    // The largest start and the largest count together fill all 32 bits. One entry further,
    // 0x1000000, would need a 25th bit for the start.
    EXPECT_EQ(reaction_pair_cell(0xFFFFFF, 255), 0xFFFFFFFFu);
    try {
        reaction_pair_cell(0x1000000, 1);
        FAIL() << "expected a throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "reactions: pair entry 16777216 does not fit the 24-bit start field");
    }
    MaterialTable t;
    // With 65536 materials the last index would be 0xFFFF, the value that marks a missing input or
    // output. Default materials are enough, because only their number matters here.
    t.materials.resize(65536);
    try {
        build_reaction_table(t);
        FAIL() << "expected a throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "reactions: 65536 materials do not fit the 16-bit material index");
    }
}

// The widest blob of either side of any entry, mirrors included; none is 0.
TEST(ReactionTable, LargestBlobRadius) {
    struct Case {
        const char* reactions;
        uint32_t largest;
    };
    const Case cases[] = {
        {"", 0},
        {R"(<Reaction probability="5" input_cell1="water" input_cell2="lava" output_cell1="steam" output_cell2="lava" />)",
         0},
        {R"(<Reaction probability="5" input_cell1="water" input_cell2="lava" output_cell1="steam" output_cell2="lava"
              blob_radius1="3" blob_radius2="45" />
            <Reaction probability="5" input_cell1="steam" input_cell2="lava" output_cell1="water" output_cell2="lava"
              blob_radius1="12" />)",
         45},
        {R"(<Reaction probability="5" input_cell1="water" input_cell2="lava" output_cell1="steam" output_cell2="lava"
              blob_radius1="300" />)",
         255},
    };
    for (const Case& c : cases) {
        MaterialTable t = test::final_material_table(std::string(R"(
            <CellData name="water" /><CellData name="lava" /><CellData name="steam" />)") + c.reactions);
        EXPECT_EQ(largest_blob_radius(build_reaction_table(t)), c.largest) << c.reactions;
    }
}

}  // namespace
}  // namespace kr

// Magic conversion: the material lists, the conversion pairs, the rings of
// each pass, and what a converter does at its outer ring.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cell_step_fixture.h"
#include "spells/magic_convert.h"
#include "spells/material_list.h"
#include "spells/twin_mirror.h"

namespace kr {
namespace {

using test::CellStepFixture;

// Runs the converter directly on the base fixture's twin and entity, so a test controls how many
// passes happen and reads the outcome from the edit list, the component's fields and the world.
struct ConvertFixture : CellStepFixture {
    void pass() { update_magic_conversion(ctx, twin, entity()); }
    // Reads ring bounds back out of the edit list, which keeps growing across passes. A ring is
    // written once for each conversion pair, so three pairs give three equal entries here.
    std::vector<std::pair<float, float>> rings() const {
        std::vector<std::pair<float, float>> out;
        // Mode 6 marks a conversion record, with the inner bound in radius and the outer bound in
        // mode_a. Other records, such as the mode 12 stain, must not be read as rings.
        for (const EditRecord& r : edits)
            if (r.mode == 6) out.emplace_back(r.radius, r.mode_a);
        return out;
    }
};

TEST(MagicConvert, SplitMaterialListDropsBlanksAndEmptyItems) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    // Blanks go even from inside a name, so "ro ck" becomes "rock", and an item left with nothing
    // is dropped instead of becoming an empty name.
    const Case cases[] = {
        {"water, sand ,,oil", {"water", "sand", "oil"}},
        {" \twater,\t,sand ", {"water", "sand"}},
        {"ro ck,sa\tnd", {"rock", "sand"}},
        {"", {}},
        {",, ,", {}},
        {"water", {"water"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_material_list(c.text), c.names) << '"' << c.text << '"';
}

TEST(MagicConvert, PairsComeInTheirOrderAndSkipUnknownNames) {
    ConvertFixture f;
    // Flattens the result to plain int pairs, so that EXPECT_EQ compares the order as well as the
    // contents.
    const auto pairs = [&](const FieldMap& fields) {
        std::vector<std::pair<int, int>> out;
        for (const ConversionPair& p : conversion_pairs(fields, f.materials)) out.emplace_back(p.from, p.to);
        return out;
    };
    const int water = f.material("water"), sand = f.material("sand"), soil = f.material("soil");
    const int rock = f.material("rock"), vault = f.material("vault"), oil = f.material("oil");
    using Pairs = std::vector<std::pair<int, int>>;
    // The single from_material comes first, then the materials tagged earth in the order soil,
    // rock, vault.
    EXPECT_EQ(pairs({{"from_material", "water"}, {"to_material", "sand"}, {"from_material_tag", "[earth]"}}),
              (Pairs{{water, sand}, {soil, sand}, {rock, sand}, {vault, sand}}));
    // With from_any_material set there is one pair, whose source is -1; the water named beside it
    // adds no pair of its own.
    EXPECT_EQ(pairs({{"from_material", "water"}, {"from_any_material", "1"}, {"to_material", "sand"}}),
              (Pairs{{-1, sand}}));
    EXPECT_EQ(pairs({{"from_material", "lava"}, {"to_material", "sand"}}), Pairs{});
    // Arrays pair by position up to the shorter one; an unknown name drops its pair only; they need no to_material.
    EXPECT_EQ(pairs({{"from_material_array", "water,lava,oil,rock"}, {"to_material_array", "sand, rock, water"}}),
              (Pairs{{water, sand}, {oil, water}}));
    // The unknown to_material removes the pairs of the tag but leaves the arrays alone, since
    // those carry their own targets.
    EXPECT_EQ(pairs({{"to_material", "lava"},
                     {"from_material_tag", "earth"},
                     {"from_material_array", "oil"},
                     {"to_material_array", "water"}}),
              (Pairs{{oil, water}}));
}

TEST(MagicConvert, RingsGrowByStepsUntilTheOuterRing) {
    ConvertFixture f;
    const int c = f.add("MagicConvertMaterialComponent", {{"radius", "10"},
                                                          {"steps_per_frame", "3"},
                                                          {"from_material", "water"},
                                                          {"to_material", "sand"},
                                                          {"is_circle", "1"}});
    // Four passes reach the outer ring; the other two show that a finished converter adds no more
    // records.
    for (int i = 0; i < 6; ++i) f.pass();
    using Rings = std::vector<std::pair<float, float>>;
    // The end is radius + 1, so 10 gives 11: the steps of 3 run 0, 3, 6, 9 and the last ring is
    // cut from 12 to 11.
    EXPECT_EQ(f.rings(), (Rings{{0, 3}, {3, 6}, {6, 9}, {9, 11}}));
    EXPECT_EQ(f.field(c, "mRadiusIndex"), "11");
    EXPECT_EQ(f.edits[0].x, 200.5f);
    // A conversion record keeps its source material in material and its target in rate.
    EXPECT_EQ(f.edits[0].material, float(f.material("water")));
    EXPECT_EQ(f.edits[0].rate, float(f.material("sand")));
    EXPECT_EQ(f.edits[0].mode_b, 1);
    EXPECT_TRUE(f.world.is_alive(f.twin.entity)) << "neither loop nor kill: it stays idle";
}

// Covers the two outcomes at the outer ring: with loop set the entity survives even though
// kill_when_finished is set too, and without loop it is killed.
TEST(MagicConvert, AtTheOuterRingItLoopsOrEndsItsProjectile) {
    // min_radius 5 and radius 5: no rings at all.
    ConvertFixture looping;
    const int c = looping.add("MagicConvertMaterialComponent", {{"radius", "5"},
                                                                {"min_radius", "5"},
                                                                {"loop", "1"},
                                                                {"kill_when_finished", "1"},
                                                                {"from_any_material", "1"},
                                                                {"to_material", "sand"}});
    looping.pass();
    // A second pass shows that the looping converter is still at min_radius and still alive, not
    // merely one frame late in ending.
    looping.pass();
    EXPECT_TRUE(looping.edits.empty());
    EXPECT_EQ(looping.field(c, "mRadiusIndex"), "5");
    EXPECT_TRUE(looping.world.is_alive(looping.twin.entity));

    ConvertFixture ending;
    std::vector<FProj> slots(kProjectileSlots);
    // The slot carries the same 9 as the twin's serial below, so slot 3 and the twin agree on
    // which projectile is meant.
    slots[3].d.w = 9;
    std::vector<uint64_t> writes;
    TwinServices services;
    services.read = slots.data();
    // Keeps only the offset of a write, which is enough to tell which slot was touched.
    services.write_fx_state = [&](uint64_t offset, const void*, size_t) { writes.push_back(offset); };
    ending.ctx.twins = &services;
    ending.twin.slot = 3;
    ending.twin.serial = 9;
    ending.add("MagicConvertMaterialComponent", {{"radius", "5"},
                                                 {"min_radius", "5"},
                                                 {"kill_when_finished", "1"},
                                                 {"from_any_material", "1"},
                                                 {"to_material", "sand"}});
    ending.pass();
    EXPECT_TRUE(ending.edits.empty());
    EXPECT_FALSE(ending.world.is_alive(ending.twin.entity));
    // One write, at byte 16 + 288 + 60 = 364. The 3 in the sum is the twin's slot, so a wrong slot
    // would move the offset by 96 for each step.
    EXPECT_EQ(writes, (std::vector<uint64_t>{16 + 96 * 3 + 60}));
}

TEST(MagicConvert, AFullListHoldsTheRing) {
    ConvertFixture f;
    const int c = f.add("MagicConvertMaterialComponent", {{"radius", "4"},
                                                          {"steps_per_frame", "2"},
                                                          {"from_material_tag", "[earth]"},
                                                          {"to_material", "sand"},
                                                          {"stain_frozen", "1"}});
    f.fill_edits(247);  // the frozen stain takes one; the three earth pairs no longer fit
    f.pass();
    // 247 + 1 + 3 would make 251 records. The pairs of a ring go in together or not at all, so the
    // list stops at 248 with no part of the ring written.
    EXPECT_EQ(f.edits.size(), 248u);
    EXPECT_EQ(f.edits.back().mode, 12);
    // The stain spans the whole radius of 4 from the start; it does not follow the ring.
    EXPECT_EQ(f.edits.back().radius, 4);
    // The index is still unset, so the held ring is tried again on the next pass instead of being
    // skipped.
    EXPECT_EQ(f.field(c, "mRadiusIndex"), "");
    f.edits.clear();
    f.ctx.log = true;
    testing::internal::CaptureStdout();
    f.pass();
    const std::string out = testing::internal::GetCapturedStdout();
    // With room again, soil, rock and vault give one record each for the ring 0 to 2. Together
    // with the stain that makes the 4 edits of the log line.
    EXPECT_EQ(f.rings().size(), 3u);
    EXPECT_EQ(f.field(c, "mRadiusIndex"), "2");
    EXPECT_EQ(out, "frame 50: convert twin " + std::to_string(f.twin.entity) +
                       " at (200, 300) rings 0..2 to sand (from any) edits 4\n");
}

}  // namespace
}  // namespace kr

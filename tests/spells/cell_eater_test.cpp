// Cell eaters: the eat record of every pass, its flags and tag bit, and the
// blast of rigid-body pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cell_step_fixture.h"
#include "spells/cell_eater.h"

namespace kr {
namespace {

using test::CellStepFixture;

// Replaces the two services a cell eater calls out to with recorders, so a test sees both what was
// asked and how often.
struct EaterFixture : CellStepFixture {
    std::vector<std::string> tags_asked;
    std::vector<std::vector<double>> blasts;
    EaterFixture() {
        ctx.material_tag_bit = [this](const std::string& tag) {
            tags_asked.push_back(tag);
            // The same bit for any tag. Records carry the bit plus one, which is why the tests
            // expect 7 with a tag and 0 without.
            return 6;
        };
        ctx.body_blast = [this](double x, double y, double r, double durability, double energy, double reach) {
            blasts.push_back({x, y, r, durability, energy, reach});
        };
    }
    void pass() { update_cell_eaters(ctx, twin, entity()); }
};

TEST(CellEater, SendsItsEatRecordEveryPass) {
    EaterFixture f;
    f.add("CellEaterComponent", {{"radius", "7"}, {"eat_probability", "40"}, {"ignored_material", "rock"}});
    f.pass();
    f.pass();
    ASSERT_EQ(f.edits.size(), 2u);
    // The second record is the one checked: an eater is not used up by its first pass and sends
    // the full record again.
    const EditRecord& r = f.edits[1];
    EXPECT_EQ(r.x, 200.5f);
    EXPECT_EQ(r.y, 300.5f);
    EXPECT_EQ(r.radius, 7);
    EXPECT_EQ(r.mode_a, 0);
    EXPECT_EQ(r.mode, 5);
    EXPECT_EQ(r.material, float(f.material("rock")));
    // The component gives a percentage and the record a fraction: 40 becomes 0.4.
    EXPECT_FLOAT_EQ(r.rate, 0.4f);
    EXPECT_EQ(r.mode_b, 0);
    EXPECT_TRUE(f.tags_asked.empty());
    // One blast per pass, both identical, at the entity's position and with the eater's radius of
    // 7.
    EXPECT_EQ(f.blasts, (std::vector<std::vector<double>>(2, {200.5, 300.5, 7, 1e9, 1e12, -1})));

    // Defaults, an unknown ignored material, and a disabled eater that does nothing.
    EaterFixture g;
    // The fixture's table has no lava, so the lookup fails and the record carries -1 as its
    // material. The radius is left out and comes out as 10, the missing probability as a rate of
    // 1.
    g.add("CellEaterComponent", {{"ignored_material", "lava"}});
    const int off = g.add("CellEaterComponent", {{"radius", "3"}});
    g.world.set_component_enabled(off, false);
    g.pass();
    ASSERT_EQ(g.edits.size(), 1u);
    EXPECT_EQ(g.edits[0].radius, 10);
    EXPECT_EQ(g.edits[0].material, -1);
    EXPECT_EQ(g.edits[0].rate, 1);
}

TEST(CellEater, TheIgnoredTagGivesItsFlagAndTagBit) {
    struct Case {
        const char* tag;
        float flags;
        float tag_plus_one;
    };
    // Flag 2 depends on [indestructible] appearing anywhere in the text, as the third case shows
    // with it in second place. An empty tag gives neither a flag nor a bit.
    for (const Case c : {Case{"[indestructible]", 2, 7}, Case{"[plant]", 0, 7}, Case{"[plant],[indestructible]", 2, 7},
                         Case{"", 0, 0}}) {
        EaterFixture f;
        f.add("CellEaterComponent", {{"ignored_material_tag", c.tag}});
        f.pass();
        ASSERT_EQ(f.edits.size(), 1u) << c.tag;
        EXPECT_EQ(f.edits[0].mode_a, c.flags) << c.tag;
        EXPECT_EQ(f.edits[0].mode_b, c.tag_plus_one) << c.tag;
        // The text is passed on whole and once, not split at its commas; an empty one is not asked
        // for at all.
        EXPECT_EQ(f.tags_asked, *c.tag ? std::vector<std::string>{c.tag} : std::vector<std::string>{});
    }
    // The tag gets its bit also when the list has no room for the record.
    EaterFixture f;
    f.add("CellEaterComponent", {{"ignored_material_tag", "[indestructible]"}});
    // Replaces the list with 250 blank records, which is enough for the eater's own record to be
    // left out.
    f.fill_edits(250);
    f.pass();
    EXPECT_EQ(f.edits.size(), 250u);
    EXPECT_EQ(f.tags_asked.size(), 1u);
}

TEST(CellEater, OnlyStainNeverBlastsBodies) {
    struct Case {
        const char* only_stain;
        const char* eat_bodies;
        bool blast;
    };
    // A blast needs only_stain off and eat_dynamic_physics_bodies on. The last case leaves the
    // second field empty, which counts as on.
    for (const Case c : {Case{"0", "1", true}, Case{"0", "0", false}, Case{"1", "1", false}, Case{"1", "0", false},
                         Case{"0", "", true}}) {
        EaterFixture f;
        f.add("CellEaterComponent", {{"only_stain", c.only_stain}, {"eat_dynamic_physics_bodies", c.eat_bodies}});
        f.pass();
        EXPECT_EQ(f.blasts.size(), c.blast ? 1u : 0u) << c.only_stain << "/" << c.eat_bodies;
        // Flag 1 follows only_stain alone, and the eat record is sent in every case, also where no
        // blast happens.
        EXPECT_EQ(f.edits[0].mode_a, *c.only_stain == '1' ? 1 : 0);
    }
}

}  // namespace
}  // namespace kr

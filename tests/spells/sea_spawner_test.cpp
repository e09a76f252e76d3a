// Sea spawners: the band records of each pass, the rows they cover, and what
// a spawner without rows left, material or room in the list still does.
#include <gtest/gtest.h>

#include "cell_step_fixture.h"
#include "spells/sea_spawner.h"

namespace kr {
namespace {

using test::CellStepFixture;

// Runs one update of the spawners on the entity of the fixture. Records pile up in edits from pass
// to pass, which is why later checks index past the first two.
struct SeaFixture : CellStepFixture {
    void pass() { update_sea_spawners(ctx, twin, entity()); }
};

TEST(SeaSpawner, EachPassSendsTheNextBandAndItsParameters) {
    SeaFixture f;
    const int sea = f.add("MaterialSeaSpawnerComponent", {{"material", "water"},
                                                          {"size.x", "32"},
                                                          {"size.y", "12"},
                                                          {"offset.y", "-20"},
                                                          {"speed", "4"},
                                                          {"sine_amplitude", "2"}});
    f.pass();
    // Each pass that covers rows adds a pair: the band first, then a second record with its wave
    // parameters.
    ASSERT_EQ(f.edits.size(), 2u);
    const EditRecord& band = f.edits[0];
    EXPECT_EQ(band.x, 200 - 16);
    // The area is centred on the entity at 200, 300 and then shifted by the offset: 300 - 12 / 2 -
    // 20 = 274.
    EXPECT_EQ(band.y, 300 - 6 - 20);
    EXPECT_EQ(band.radius, 32);
    EXPECT_EQ(band.mode_a, 0);
    EXPECT_EQ(band.mode, 8);
    EXPECT_EQ(band.material, float(f.material("water")));
    // Here mode_a is the first row and rate the row after the last. Speed 4 covers five rows, 0 to
    // 4, and m_position keeps the 5 as the start of the next pass.
    EXPECT_EQ(band.rate, 5);
    const EditRecord& wave = f.edits[1];
    EXPECT_EQ(wave.x, 10);
    EXPECT_EQ(wave.y, 2);
    EXPECT_FLOAT_EQ(wave.radius, 0.1f);
    EXPECT_FLOAT_EQ(wave.mode_a, 0.05f);
    EXPECT_EQ(wave.mode, 0);
    EXPECT_EQ(wave.material, 0);
    EXPECT_EQ(f.field(sea, "m_position"), "5");
    f.pass();
    f.pass();  // rows 10 .. 11: the last band stops at size.y
    ASSERT_EQ(f.edits.size(), 6u);
    EXPECT_EQ(f.edits[4].mode_a, 10);
    EXPECT_EQ(f.edits[4].rate, 12);
    // All 12 rows are done, so this pass adds no records and leaves the position at 12, but the
    // pass counter still goes up.
    f.pass();
    EXPECT_EQ(f.edits.size(), 6u);
    EXPECT_EQ(f.field(sea, "m_position"), "12");
    EXPECT_EQ(f.field(sea, "frames_run"), "4");
}

TEST(SeaSpawner, WithoutRowsMaterialOrRoomItOnlyCountsItsPasses) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> fields;
        size_t edits_before;
    };
    const Case cases[] = {
        {"size.y 0", {{"material", "water"}, {"size.x", "8"}}, 0},
        {"unknown material", {{"material", "lava"}, {"size.x", "8"}, {"size.y", "8"}}, 0},
        {"no material", {{"size.x", "8"}, {"size.y", "8"}}, 0},
        {"full list", {{"material", "water"}, {"size.x", "8"}, {"size.y", "8"}}, 248},
    };
    for (const Case& c : cases) {
        SeaFixture f;
        auto fields = c.fields;
        // Starting from 7 shows that the counter continues from the stored value.
        fields["frames_run"] = "7";
        const int sea = f.add("MaterialSeaSpawnerComponent", fields);
        f.fill_edits(c.edits_before);
        f.pass();
        EXPECT_EQ(f.edits.size(), c.edits_before) << c.name;
        EXPECT_EQ(f.field(sea, "frames_run"), "8") << c.name;
        EXPECT_NE(f.field(sea, "m_position"), "1") << c.name;
    }
    // 247 records leave room for both.
    SeaFixture f;
    // A pass covers speed plus one rows, so speed 0 still moves on by one and the spawner cannot
    // get stuck.
    const int sea = f.add("MaterialSeaSpawnerComponent", {{"material", "water"}, {"size.y", "8"}, {"speed", "0"}});
    f.fill_edits(247);
    f.pass();
    EXPECT_EQ(f.edits.size(), 249u);
    EXPECT_EQ(f.field(sea, "m_position"), "1") << "speed 0 still adds a row";
}

}  // namespace
}  // namespace kr

// The tick's stain step: which creatures are looked at on which tick, the
// window they must be near, the cells their body pixels cover, the biome's
// random water, KR_STAIN, and the frames and tables on which nothing runs.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "behaviours/entity_stains.h"
#include "status_fixture.h"

namespace kr {
namespace {

// Each test gets a fresh fixture. The cell callback answers 0, the index of air in the fixture's
// material table, so a stain or ingestion seen here cannot come from the cells.
struct StainsPassTest : testing::Test {
    test::StatusFixture s;
    std::mt19937 rng{99};
    std::vector<std::pair<int, int>> looked;  // the cells the step asked for
    int player = 0;

    void SetUp() override {
        // The player is looked at even from here, so its schedule does not depend on the window
        // that limits the walkers.
        player = s.f.add_entity(test::record_of_kind(EntityKind::player, 5000, 5000));  // far from the window
        s.f.world.set_player(player);
    }
    StainsContext context(int frame) {
        s.f.frame = frame;
        StainsContext c{.slots = s.f.slots, .statuses = &s.statuses, .rng = rng};
        // The callback captures the fixture by pointer, so a context must not outlive the test
        // that built it.
        c.material_at = [this](int x, int y) {
            looked.emplace_back(x, y);
            return 0;
        };
        c.materials = &s.materials;
        c.window_x = 100;
        c.window_y = 100;
        return c;
    }
    void run(int frame) {
        StainsContext c = context(frame);
        run_stains(c);
    }
    // Looks the state up with find, because operator[] would create the very state the tests check
    // for. The result -1 means no state exists, while 0 means a state was created but the step has
    // not yet looked at it.
    int last_look(int entity) {
        const auto it = s.statuses.states.find(entity);
        return it == s.statuses.states.end() ? -1 : it->second.last_update_frame;
    }
};

TEST_F(StainsPassTest, WhoIsLookedAtAndSynchronised) {
    const int walker = s.f.add_entity(test::record_of_kind(EntityKind::walker, 300, 300));
    const int at_edge = s.f.add_entity(test::record_of_kind(EntityKind::walker, 92, 300));  // 8 left of the window
    const int beyond = s.f.add_entity(test::record_of_kind(EntityKind::walker, 91, 300));   // 9 left
    EntityState freed = test::record_of_kind(EntityKind::walker, 300, 300);
    freed.st.w = ent_flag::freed;
    const int hidden = s.f.add_entity(freed);
    s.f.add(test::record_of_kind(EntityKind::walker, 300, 300));  // a slot without an entity
    s.f.host[0].a = {300, 300, 0, 0};
    // Creating both states by hand makes the two cases comparable: the one out of range then reads
    // frame 0 with its ingestion still at 1, instead of having no state.
    for (const int e : {at_edge, beyond}) s.statuses.state_of(e).ingestion["WET"] = 1;

    std::vector<int> walker_frames, player_frames;
    for (int frame = 6; frame < 70; ++frame) {
        // A changed last look across one run marks that frame as a look. Frames start at 6, so
        // neither starting value, -1 or 0, can be mistaken for one.
        const int w0 = last_look(walker), p0 = last_look(player);
        run(frame);
        if (last_look(walker) != w0) walker_frames.push_back(frame);
        if (last_look(player) != p0) player_frames.push_back(frame);
    }
    // Every 16th tick from the first whose low four bits match the id's; the player also on multiples of 3.
    const int first = 6 + ((walker - 6) & 15);
    // For an id of 2, (2 - 6) & 15 is 12, so the first look falls on frame 18, whose low four bits
    // are 2 again, and the next on 34.
    std::vector<int> expected_walker;
    for (int frame = first; frame < 70; frame += 16) expected_walker.push_back(frame);
    EXPECT_EQ(walker_frames, expected_walker);
    EXPECT_EQ((walker ^ first) & 15, 0);
    std::vector<int> expected_player;
    // With an id of 1 the list begins 6, 9, 12, 15, 17, 18: frame 17 is there for its low bits and
    // the others as multiples of 3. A frame that meets both conditions is listed once.
    for (int frame = 6; frame < 70; ++frame)
        if (frame % 3 == 0 || ((player ^ frame) & 15) == 0) expected_player.push_back(frame);
    EXPECT_EQ(player_frames, expected_player);
    EXPECT_NE(last_look(at_edge), -1);
    // Synchronising lowers the ingested amount. The test leaves open by how much and asks just for
    // a drop below the starting 1.
    EXPECT_LT(s.statuses.states[at_edge].ingestion["WET"], 1.0f) << "synchronised";
    EXPECT_EQ(s.statuses.states[beyond].last_update_frame, 0) << "never looked at";
    EXPECT_EQ(s.statuses.states[beyond].ingestion["WET"], 1.0f) << "never synchronised";
    EXPECT_EQ(last_look(hidden), -1);
    // Id 0 stands for no entity, so a state under it would mean that the slot without an entity
    // was processed.
    EXPECT_EQ(s.statuses.states.count(0), 0u);
}

TEST_F(StainsPassTest, BodyPixelsTurnWithTheFacing) {
    // A 5 x 1 image with its origin at column 2; only column 0 is opaque.
    s.f.table.atlas = {0u, 0xFF000000u, 0x7F000000u, 0, 0, 0};
    SpriteInstance sprite;
    // The image starts at atlas word 1, so its five pixels have alpha 255, 127 and then 0 three
    // times. Word 0 lies outside it.
    sprite.stand = {.offset = 1, .width = 5, .height = 1};
    sprite.offset_x = 2;
    sprite.offset_y = 0;
    for (const int facing : {1, -1}) {
        EntityState e = test::record_of_kind(EntityKind::walker, 40.7f, 10.2f);
        e.st.y = facing;
        const int slot = s.f.add(e);
        sprite.slot = slot;
        s.f.table.sprites.push_back(sprite);
        std::vector<std::pair<int, int>> cells;
        // Passing just the index of the newest sprite keeps the image pushed in the first round
        // out of the second round's cells.
        append_body_pixels(s.f.slots, slot, {int(s.f.table.sprites.size()) - 1}, cells);
        ASSERT_EQ(cells.size(), 1u) << "alpha 127 is not a body pixel";
        // Column 0 lies 2 left of the origin column. Facing right, 40.7 - 2 falls in cell 38;
        // mirrored, 40.7 + 2 falls in cell 42. The row is 10.2 cut down to 10.
        EXPECT_EQ(cells[0], (std::pair<int, int>{facing > 0 ? 38 : 42, 10})) << "facing " << facing;
    }
}

TEST_F(StainsPassTest, RandomWaterOnAboutOneLookInSix) {
    std::mt19937 draws{99};
    int offered = 0;
    for (int i = 0; i < 6000; ++i) {
        // The chance 0 call shares the generator with the counted one. It takes no number from it,
        // so it does not shift the sequence behind the count.
        EXPECT_EQ(random_water_of(draws, 0, test::kWaterIndex), 0);
        offered += random_water_of(draws, 100, test::kWaterIndex) == test::kWaterIndex;
    }
    // One in six of 6000 looks is 1000. The band of 150 either way is about five standard
    // deviations, and the fixed seed makes the count repeatable.
    EXPECT_GT(offered, 850);
    EXPECT_LT(offered, 1150);
    // Two generators with the same seed give the same next number only while neither has been
    // advanced, so one draw inside the call would show here.
    std::mt19937 untouched{99}, fresh{99};
    random_water_of(untouched, 0, 1);
    EXPECT_EQ(untouched(), fresh()) << "chance 0 draws nothing";
}

TEST_F(StainsPassTest, TheStainSwitchAtFrame20) {
    struct Case {
        const char* text;
        float ingestion, level;
    };
    // With ":d" the amount goes to the ingestion of the material's status, without it to the level
    // of the material itself. Slime is not in the fixture's material table, so that case must
    // change nothing.
    for (const Case& k : {Case{"water:0.8:d", 0.8f, 0}, Case{"water:0.8", 0, 0.8f}, Case{"slime:0.8:d", 0, 0}}) {
        s.statuses.states.clear();
        StainsContext c = context(20);
        c.stain = k.text;
        run_stains(c);
        EntityStatusState& st = s.statuses.state_of(player);
        EXPECT_FLOAT_EQ(st.ingestion["WET"], k.ingestion) << k.text;
        EXPECT_FLOAT_EQ(st.material_levels[test::kWaterIndex], k.level) << k.text;
        StainsContext later = context(21);
        later.stain = "water:0.5:d";
        // Zeroing first means that a value found after frame 21 could only come from that second
        // run.
        st.ingestion["WET"] = 0;
        run_stains(later);
        EXPECT_EQ(s.statuses.state_of(player).ingestion["WET"], 0.0f) << "only at frame 20";
    }
}

TEST_F(StainsPassTest, NothingBeforeFrame6OrWithoutStatuses) {
    s.f.host[0].a = {300, 300, 0, 0};
    // Frame 3 is a multiple of 3, so the player would be due. What holds the step back is the
    // minimum frame.
    run(3);
    EXPECT_EQ(last_look(player), -1);
    EXPECT_TRUE(looked.empty());
    // Built without a Lua host, this object has no status list. Frame 6 is a due tick for the
    // player, so the missing states are down to the empty table, as the normal run at the same
    // frame then confirms.
    StatusEffects empty(s.materials, nullptr, s.f.world);
    StainsContext c = context(6);
    c.statuses = &empty;
    run_stains(c);
    EXPECT_TRUE(empty.states.empty());
    run(6);
    EXPECT_EQ(last_look(player), 6);
}

}  // namespace
}  // namespace kr

// KR_IGNITE's lit pixel (word and byte) and KR_FIREAT's fire drops over a
// small body table: which records take part, and when.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bodies/body_fire_tests.h"
#include "physics/rigid_body_table.h"

namespace kr {
namespace {

struct Bodies {
    std::vector<uint8_t> host = std::vector<uint8_t>(kRigidHostBytes);
    std::vector<uint8_t> shapes = std::vector<uint8_t>(kRigidShapesBytes);
    std::vector<EntityState> ents = std::vector<EntityState>(8);
    RigidBodyTable table;
    std::vector<std::pair<uint64_t, uint32_t>> writes;
    std::vector<EditRecord> edits;

    Bodies() {
        table.bind(host.data(), shapes.data());
        for (EntityState& e : ents) e.ex5.z = 0;
    }
    // A w x h shape in slot `shape` whose solid pixels are those given (row-major indices).
    void shape(int shape, int w, int h, const std::vector<int>& solid, uint32_t mask_word) {
        RigidShapeHeader& hd = table.header(shape);
        hd.width = w;
        hd.height = h;
        hd.mask_word = mask_word;
        for (int i : solid) table.words[mask_word + uint32_t(i)] = 1;
    }
    // A record of the shape owned by the slot; its index.
    int body(int shape, int owner, float x = 0, float y = 0) {
        const int i = (*table.count)++;
        RigidBodyRecord& r = table.record(i);
        r.shape = shape;
        r.owner = owner;
        r.x = x;
        r.y = y;
        return i;
    }
    void run(int frame, bool ignite, bool fire_at, int fire = 7) {
        run_body_fire_tests({.bodies = table,
                             .ents = ents,
                             .live_slots = 6,
                             .frame = frame,
                             .ignite = ignite,
                             .fire_at = fire_at,
                             .fire = fire,
                             .cell_edits = &edits,
                             .write_pixel_state = [this](uint64_t byte, uint32_t word) {
                                 writes.emplace_back(byte, word);
                             }});
    }
};

TEST(PlayerHpMessages, IgniteLightsTheSolidPixelNearestTheCentreOfEachBurnableBody) {
    Bodies b;
    // 4 x 3, centre (2, 1.5): pixel 6 (column 2, row 1) is nearest but empty, 10 (column 2, row 2) the nearest solid.
    b.shape(0, 4, 3, {0, 1, 10, 11}, kRigidShapeWordsFirst);
    for (int slot : {1, 2, 4, 5}) b.ents[size_t(slot)].ex5.z = 3;  // a material
    b.ents[6].ex5.z = 3;                                              // beyond the live slots
    b.body(0, 1);
    b.body(0, 2);
    b.table.record(b.body(0, 4)).flags |= rigid_flag::free_record;
    b.body(0, 3);   // the owner has no material
    b.body(0, 6);   // the owner is no live slot
    b.body(-1, 5);  // no shape
    b.run(19, true, false);
    EXPECT_TRUE(b.writes.empty());
    testing::internal::CaptureStdout();
    b.run(20, true, false);
    const std::string out = testing::internal::GetCapturedStdout();
    using W = std::pair<uint64_t, uint32_t>;
    EXPECT_EQ(b.writes, (std::vector<W>{{0 * 16384 + 10 * 4, 0x80320000u}, {1 * 16384 + 10 * 4, 0x80320000u}}));
    EXPECT_EQ(out, "ignited body 0 slot 1 pixel 10\nignited body 1 slot 2 pixel 10\n");
    b.run(21, true, false);
    EXPECT_EQ(b.writes.size(), 2u) << "tick 20 only";
}

TEST(PlayerHpMessages, IgniteLightsOnlyPixelsThatHaveAState) {
    Bodies b;
    // 100 x 100: the centre lies beyond the 4,096 pixels of the record's block; the nearest with a state is in
    // the last row that has one, the column nearest the centre.
    std::vector<int> all(100 * 100);
    for (int i = 0; i < 100 * 100; ++i) all[size_t(i)] = i;
    b.shape(0, 100, 100, all, kRigidShapeWordsFirst);
    EXPECT_EQ(body_centre_pixel(b.table, b.table.record(b.body(0, 1))), 40 * 100 + 50);
}

TEST(PlayerHpMessages, FireAtDropsFireOnBurnableBodiesWhileTheEditListHasRoom) {
    Bodies b;
    b.shape(0, 2, 2, {0}, kRigidShapeWordsFirst);
    b.ents[1].ex5.z = 1;
    b.body(0, 1, 30.5f, 40.25f);
    b.body(0, 2, 1, 1);  // no material
    for (int frame : {19, 300}) b.run(frame, false, true);
    b.run(20, false, true, -1);  // no material "fire"
    EXPECT_TRUE(b.edits.empty());
    b.run(20, false, true);
    ASSERT_EQ(b.edits.size(), 1u);
    const EditRecord& e = b.edits[0];
    EXPECT_EQ((std::vector<float>{e.x, e.y, e.radius, e.mode_a, e.mode, e.material, e.rate, e.mode_b}),
              (std::vector<float>{30.5f, 40.25f, 4, 0, 1, 7, 1, 0}));
    b.edits.resize(59);
    b.run(299, false, true);
    EXPECT_EQ(b.edits.size(), 60u);
    b.run(299, false, true);
    EXPECT_EQ(b.edits.size(), 60u) << "a list of 60 takes no more";
    EXPECT_TRUE(b.writes.empty());
}

}  // namespace
}  // namespace kr

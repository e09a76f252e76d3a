// Reaction spawn requests past the 64 records of the control block: the
// records kept are those of the lowest window cells, in index order, after
// the records the host has not read yet, whatever the order of the threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cell_world_fixture.h"

namespace kr::test {
namespace {

constexpr int kSpawnCountWord = 1064, kSpawnFirstWord = 1068, kSpawnMax = 64;

struct Spawn {
    int x, y, entity;  // window cell, entity file + 1
    friend bool operator==(const Spawn&, const Spawn&) = default;
    friend void PrintTo(const Spawn& s, std::ostream* os) {
        *os << "(" << s.x << ", " << s.y << ": " << s.entity << ")";
    }
};

// A bud on top of a seed grows into a leaf and asks for a sprout, one on a
// kernel for a tuber; everything else is static rock.
CellWorld spawn_world() {
    return CellWorld(
        "<CellData name=\"air\"/>"
        "<CellData name=\"rock_static\" cell_type=\"solid\"/>"
        "<CellData name=\"seed\" cell_type=\"solid\"/>"
        "<CellData name=\"kernel\" cell_type=\"solid\"/>"
        "<CellData name=\"bud\" cell_type=\"solid\"/>"
        "<CellData name=\"leaf\" cell_type=\"solid\"/>"
        "<Reaction probability=\"100\" direction=\"top\" "
        "input_cell1=\"seed\" input_cell2=\"bud\""
        " output_cell1=\"seed\" output_cell2=\"leaf\" "
        "entity=\"data/entities/sprout.xml\"/>"
        "<Reaction probability=\"100\" direction=\"top\" "
        "input_cell1=\"kernel\" input_cell2=\"bud\""
        " output_cell1=\"kernel\" output_cell2=\"leaf\" "
        "entity=\"data/entities/tuber.xml\"/>");
}

TEST(CellWorld, ReactionSpawnsKeepTheLowestCellsInOrder) {
    struct Case {
        int unread;  // records the host left in the block
    };
    for (const Case c : {Case{0}, Case{60}}) {
        SCOPED_TRACE("unread records " + std::to_string(c.unread));
        CellWorld w = spawn_world();
        w.fill(0, 0, CellWorld::W, CellWorld::H, "rock_static");
        const int sprout = 1,
                  tuber = 2;  // entity files + 1, in the order the table meets them
        ASSERT_EQ(w.reactions.entity_files.size(), 2u);
        ASSERT_EQ(w.reactions.entity_files[0], "data/entities/sprout.xml");
        // Fifty pairs on row 100 react in the last vertical phase, fifty on
        // row 301 in the one before: the later phase holds the lower cells.
        std::vector<Spawn> all;
        for (int row : {100, 301})
            for (int i = 0; i < 50; ++i) {
                const int x = 10 + 20 * i;
                const bool odd = i % 2 != 0;
                w.fill(x, row, 1, 1, odd ? "kernel" : "seed");
                w.fill(x, row - 1, 1, 1, "bud");
                all.push_back({x, row, odd ? tuber : sprout});
            }
        w.upload();
        auto* ctrl = static_cast<int32_t*>(w.mapped.ctrlPtr);
        ctrl[kSpawnCountWord] = c.unread;
        w.run_ticks(1);
        w.read_back();
        ASSERT_EQ(w.count("leaf"), all.size());

        EXPECT_EQ(ctrl[kSpawnCountWord], c.unread + int(all.size()));
        std::sort(all.begin(), all.end(),
                  [](const Spawn& a, const Spawn& b) { return a.y * CellWorld::W + a.x < b.y * CellWorld::W + b.x; });
        std::vector<Spawn> got;
        for (int s = c.unread; s < kSpawnMax; ++s) {
            const int32_t* r = ctrl + kSpawnFirstWord + 4 * s;
            got.push_back({r[0] - w.pc.view_x, r[1] - w.pc.view_y, r[2]});
        }
        const std::vector<Spawn> want(all.begin(), all.begin() + (kSpawnMax - c.unread));
        EXPECT_EQ(got, want);
    }
}

}  // namespace
}  // namespace kr::test

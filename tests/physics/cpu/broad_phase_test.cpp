// Broad phase: the tree's node handling, fat boxes and the pair search.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "physics/cpu/broad_phase.h"
#include "world_builders.h"

namespace kerva::cpu {
namespace {

using namespace testing;

// Node numbers are handed out from zero. The seventeenth request grows the pool to 32 nodes, and
// numbers already given out stay valid.
TEST(CpuWorldBroadPhase, TreeHandsOutNodesInOrderAndGrows) {
    AabbTree t;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t.allocate_node(), i);
    EXPECT_EQ(t.allocate_node(), 16);
    EXPECT_EQ(t.nodes.size(), 32u);
    // After seventeen allocations node 17 would be next, yet the freed node 3 comes back first, so
    // a node number may be reused as soon as it is freed.
    t.free_node(3);
    EXPECT_EQ(t.allocate_node(), 3);
}

TEST(CpuWorldBroadPhase, TreeStaysBalancedAndQueriesFindEveryOverlap) {
    AabbTree t;
    std::vector<int> leaves;
    for (int i = 0; i < 200; ++i) leaves.push_back(t.create_leaf({double(i), 0.0, double(i) + 0.5, 0.5}, i));
    // Leaves arrive sorted by x, the worst order for a tree without rebalancing, which could
    // become a chain nearly 200 deep. A perfect tree needs 8 levels for 200 leaves, so 12 leaves
    // some slack.
    EXPECT_LE(t.nodes[std::size_t(t.root)].height, 12);
    // Box 10 ends at 10.5 and box 12 starts at 12.0, so both reach into 10.2..12.1. The results
    // are the values passed to create_leaf, while destroy_leaf and move_leaf take the node numbers
    // it returned.
    const std::vector<int> hits = t.query({10.2, 0.1, 12.1, 0.2});
    EXPECT_EQ(std::set<int>(hits.begin(), hits.end()), (std::set<int>{10, 11, 12}));
    // Leaves 10 and 12 go with the even ones and leaf 11 is moved away, so the same query must now
    // find nothing.
    for (int i = 0; i < 200; i += 2) t.destroy_leaf(leaves[std::size_t(i)]);
    t.move_leaf(leaves[11], {50.0, 0.0, 50.5, 0.5});
    const std::vector<int> after = t.query({10.2, 0.1, 12.1, 0.2});
    EXPECT_TRUE(after.empty());
    EXPECT_EQ(t.query({49.9, 0.0, 50.1, 0.1}), std::vector<int>{11});  // leaf 50 is gone
}

TEST(CpuWorldBroadPhase, TouchingFatBoxesPairAndRemovedProxiesAreSkipped) {
    WorldToi w;
    // Fat boxes grown by 0.1 + skin: 0.5 + 0.11 on each side, so centres
    // 1.22 apart touch exactly.
    const double reach = 2.0 * (0.5 + skin + proxy_margin);
    const int a = add_box(w, BodyType::dynamic, {0.0, 0.0}, 0.5, 0.5);
    const int b = add_box(w, BodyType::dynamic, {reach, 0.0}, 0.5, 0.5);
    const Aabb fa = w.broad_phase.proxies[w.fixtures[w.bodies[a].fixture_list[0]].proxies[0]].fat_box;
    const Aabb fb = w.broad_phase.proxies[w.fixtures[w.bodies[b].fixture_list[0]].proxies[0]].fat_box;
    ASSERT_EQ(fa.upper_x, fb.lower_x);
    // Boxes that share only an edge count as overlapping. The search also drains the move buffer,
    // which is why the next box created lands at index 0 below.
    EXPECT_EQ(w.broad_phase.find_pairs().size(), 1u);

    const int c = add_box(w, BodyType::dynamic, {10.0, 0.0}, 0.5, 0.5);
    add_box(w, BodyType::dynamic, {10.5, 0.0}, 0.5, 0.5);
    w.destroy_body(c, {});
    // Destroying a body overwrites its queued entry with -1 instead of erasing it. The box at 10.5
    // overlaps the destroyed one, so a stale entry would show up as a pair.
    EXPECT_EQ(w.broad_phase.move_buffer[0], -1);
    EXPECT_TRUE(w.broad_phase.find_pairs().empty());
    EXPECT_TRUE(w.broad_phase.move_buffer.empty());
}

TEST(CpuWorldBroadPhase, SynchronisingStretchesFatBoxAheadOfMotion) {
    WorldToi w;
    const int body = add_box(w, BodyType::dynamic, {0.0, 0.0}, 0.5, 0.5);
    const int f = w.bodies[body].fixture_list[0];
    const int proxy = w.fixtures[f].proxies[0];
    // Creation has already queued the proxy, so the buffer is emptied to let later entries come
    // from synchronising alone.
    w.broad_phase.move_buffer.clear();
    const Aabb before = w.broad_phase.proxies[proxy].fat_box;

    // With no movement the shape stays inside its fat box, so the proxy is not queued again.
    w.synchronize_fixture(f, w.bodies[body].transform, w.bodies[body].transform);
    EXPECT_TRUE(w.broad_phase.move_buffer.empty());

    Xform moved = w.bodies[body].transform;
    moved.x += 1.0;
    w.synchronize_fixture(f, w.bodies[body].transform, moved);
    const Aabb after = w.broad_phase.proxies[proxy].fat_box;
    EXPECT_EQ(w.broad_phase.move_buffer.size(), 1u);
    EXPECT_DOUBLE_EQ(after.lower_x, before.lower_x);
    // The box covers both the old and the new position, then reaches ahead by twice the movement:
    // 0.61 + 1.0 + 2.0 = 3.61. The trailing side gets no extra.
    EXPECT_DOUBLE_EQ(after.upper_x, before.upper_x + 1.0 + 2.0);
    EXPECT_DOUBLE_EQ(after.lower_y, before.lower_y);
    EXPECT_DOUBLE_EQ(after.upper_y, before.upper_y);
}

TEST(CpuWorldBroadPhase, PairSearchIsCappedKeepingTheSmallestPairs) {
    // 501 long resting proxies crossed by 400 small moved ones that do not
    // overlap each other: 200400 distinct pairs, each found once.
    BroadPhase bp;
    auto add = [&bp](Aabb box, bool moved) {
        const int node = bp.tree.create_leaf(box, -1);
        // Proxies are indexed by tree node number. Branch nodes take numbers too, so the vector
        // has unused gaps between leaves.
        if (bp.proxies.size() < std::size_t(node) + 1) bp.proxies.resize(std::size_t(node) + 1);
        bp.proxies[std::size_t(node)] = {box, 1, 0, 0, node};
        if (moved) bp.move_buffer.push_back(node);
        return node;
    };
    std::vector<int> resting, moving;
    // The resting boxes all overlap one another, but none of them is queued, so their mutual pairs
    // must not appear.
    for (int i = 0; i < 501; ++i) resting.push_back(add({0, 0, 1000, 1}, false));
    for (int i = 0; i < 400; ++i) moving.push_back(add({2.0 * i, 0, 2.0 * i + 0.5, 1}, true));
    std::vector<std::pair<int, int>> all;
    // The expected list is built independently: smaller number first in each pair, then sorted,
    // then cut at pair_cap. The cut only tests something while pair_cap is below 200400.
    for (const int m : moving)
        for (const int r : resting) all.emplace_back(std::min(m, r), std::max(m, r));
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), 200400u);
    all.resize(pair_cap);

    const auto pairs = bp.find_pairs();
    EXPECT_EQ(pairs.size(), pair_cap);
    EXPECT_TRUE(pairs == all);
}

}  // namespace
}  // namespace kerva::cpu

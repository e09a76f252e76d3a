#pragma once
// Broad phase: fattened piece boxes in a dynamic bounding-box tree, a move
// buffer of proxies whose boxes changed, and the pair search over it.
#include <cstdint>
#include <utility>
#include <vector>

#include "physics/cpu/geometry.h"
#include "physics/cpu/piece.h"

namespace kerva::cpu {

struct Aabb {
    double lower_x = 0.0;
    double lower_y = 0.0;
    double upper_x = 0.0;
    double upper_y = 0.0;
};

// Touching edges count as overlap.
bool aabb_overlap(const Aabb& a, const Aabb& b);
Aabb aabb_union(const Aabb& a, const Aabb& b);
double aabb_perimeter(const Aabb& a);
bool aabb_contains(const Aabb& outer, const Aabb& inner);

// World bounds of a piece under a transform, grown by its radius.
Aabb piece_aabb(const FixturePiece& piece, const Xform& xf);

inline constexpr double proxy_margin = 0.10000000149011612;
inline constexpr double displacement_multiplier = 2.0;
inline constexpr std::size_t pair_cap = 200000;

struct TreeNode {
    Aabb box;
    std::int32_t parent = -1;
    std::int32_t child1 = -1;
    std::int32_t child2 = -1;
    std::int32_t height = -1;  // 0 leaf, -1 free
    std::int32_t user = -1;
};

class AabbTree {
public:
    AabbTree();

    std::int32_t allocate_node();
    void free_node(std::int32_t node);
    std::int32_t create_leaf(const Aabb& box, std::int32_t user);
    void destroy_leaf(std::int32_t node);
    void move_leaf(std::int32_t node, const Aabb& box);
    std::vector<std::int32_t> query(const Aabb& box) const;
    void insert_leaf(std::int32_t leaf);
    void remove_leaf(std::int32_t leaf);
    std::int32_t balance(std::int32_t node);

    std::vector<TreeNode> nodes;
    std::vector<std::int32_t> free_list;
    std::int32_t root = -1;

private:
    void refit(std::int32_t node);
    void replace_child(std::int32_t parent, std::int32_t old_child, std::int32_t new_child);
    void rebalance_upwards(std::int32_t node);
    TreeNode& live_leaf(std::int32_t node);
};

struct BroadProxy {
    Aabb fat_box;
    std::uint8_t alive = 0;
    std::int32_t fixture = -1;
    std::int32_t piece = -1;
    std::int32_t node = -1;
};

struct BroadPhase {
    std::vector<BroadProxy> proxies;  // indexed by tree node
    std::vector<std::int32_t> move_buffer;
    AabbTree tree;

    void touch_proxy(std::int32_t proxy);
    std::vector<std::pair<std::int32_t, std::int32_t>> find_pairs();
    BroadProxy& live_proxy(std::int32_t proxy);
};

}  // namespace kerva::cpu

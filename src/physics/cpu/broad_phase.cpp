// Dynamic bounding-box tree, proxies and the pair search.
#include <algorithm>
#include <stdexcept>

#include "physics/cpu/broad_phase.h"

namespace kerva::cpu {

// Keeps boxes in a binary tree and reports which proxies may touch. Leaves carry a box and a user
// value; inner nodes carry the union of their two children, so a query can drop a whole branch on
// one failed overlap test. Inserting or removing a leaf relinks a few nodes, then walks to the
// root, rotating and refitting on the way. Nodes live in one vector and are named by index, with
// unused slots kept on a free list. On top of this, touched proxies collect in a move buffer,
// which the pair search queries against the tree and then empties.
bool aabb_overlap(const Aabb& a, const Aabb& b) {
    return !(a.lower_x > b.upper_x || b.lower_x > a.upper_x || a.lower_y > b.upper_y || b.lower_y > a.upper_y);
}

Aabb aabb_union(const Aabb& a, const Aabb& b) {
    return {std::min(a.lower_x, b.lower_x), std::min(a.lower_y, b.lower_y), std::max(a.upper_x, b.upper_x),
            std::max(a.upper_y, b.upper_y)};
}

// Serves as the size measure for insertion costs; a 3 by 2 box gives 10. Unlike area, it still
// grows with length when a box is flat.
double aabb_perimeter(const Aabb& a) { return 2.0 * ((a.upper_x - a.lower_x) + (a.upper_y - a.lower_y)); }

bool aabb_contains(const Aabb& outer, const Aabb& inner) {
    return inner.lower_x >= outer.lower_x && inner.lower_y >= outer.lower_y && inner.upper_x <= outer.upper_x &&
           inner.upper_y <= outer.upper_y;
}

// The radius is added once, after all corners are merged. A single corner at (2, 3) with radius
// 0.5 gives the box from (1.5, 2.5) to (2.5, 3.5). A piece without corners has no bounds and
// throws.
Aabb piece_aabb(const FixturePiece& piece, const Xform& xf) {
    if (piece.vertices.empty()) throw std::invalid_argument("empty proxy geometry");
    const Vec2 first = apply(xf, piece.vertices[0]);
    Aabb box{first.x, first.y, first.x, first.y};
    for (std::size_t i = 1; i < piece.vertices.size(); ++i) {
        const Vec2 v = apply(xf, piece.vertices[i]);
        box = aabb_union(box, {v.x, v.y, v.x, v.y});
    }
    const double r = piece.radius;
    return {box.lower_x - r, box.lower_y - r, box.upper_x + r, box.upper_y + r};
}

// Pushed from high to low because allocation pops from the back, so slot 0 is handed out first.
AabbTree::AabbTree() : nodes(16) {
    for (int i = 15; i >= 0; --i) free_list.push_back(i);
}

// Growing may move the vector, so a TreeNode reference taken before this call must not be used
// after it; indexes stay valid. With 16 nodes all in use, the vector grows to 32 and slot 16 comes
// out next.
std::int32_t AabbTree::allocate_node() {
    if (free_list.empty()) {
        const std::int32_t n = std::int32_t(nodes.size());
        nodes.resize(std::size_t(2 * n));
        for (std::int32_t i = 2 * n - 1; i >= n; --i) free_list.push_back(i);
    }
    const std::int32_t node = free_list.back();
    free_list.pop_back();
    nodes[std::size_t(node)] = TreeNode{};
    // A default node has height -1, which marks it free; 0 makes it a live leaf until refit raises
    // it.
    nodes[std::size_t(node)].height = 0;
    return node;
}

void AabbTree::free_node(std::int32_t node) {
    nodes.at(std::size_t(node)) = TreeNode{};
    free_list.push_back(node);
}

// Guards the public leaf operations: height is -1 for a free node and above 0 for an inner one, so
// both are refused. An index outside the vector throws from at().
TreeNode& AabbTree::live_leaf(std::int32_t node) {
    TreeNode& n = nodes.at(std::size_t(node));
    if (n.height != 0) throw std::invalid_argument("not a live tree leaf");
    return n;
}

std::int32_t AabbTree::create_leaf(const Aabb& box, std::int32_t user) {
    const std::int32_t node = allocate_node();
    TreeNode& n = nodes[std::size_t(node)];
    n.box = box;
    // A user value of -1 means the leaf reports its own node index from queries. The box must be
    // set before insert_leaf, which reads it to choose a place.
    n.user = user == -1 ? node : user;
    insert_leaf(node);
    return node;
}

void AabbTree::destroy_leaf(std::int32_t node) {
    live_leaf(node);
    remove_leaf(node);
    free_node(node);
}

// Takes the leaf out and puts it back under the same index, so indexes held elsewhere stay good.
void AabbTree::move_leaf(std::int32_t node, const Aabb& box) {
    live_leaf(node);
    remove_leaf(node);
    nodes[std::size_t(node)].box = box;
    insert_leaf(node);
}

// Reads the children as they stand, so they must be right first; callers work from the bottom up.
void AabbTree::refit(std::int32_t node) {
    TreeNode& n = nodes[std::size_t(node)];
    const TreeNode& c1 = nodes[std::size_t(n.child1)];
    const TreeNode& c2 = nodes[std::size_t(n.child2)];
    n.box = aabb_union(c1.box, c2.box);
    n.height = 1 + std::max(c1.height, c2.height);
}

// A parent of -1 means the old child was the root. Otherwise the old child must be one of the
// parent's two children, since anything but child1 is taken to be child2. The new child's own
// parent link is left to the caller.
void AabbTree::replace_child(std::int32_t parent, std::int32_t old_child, std::int32_t new_child) {
    if (parent == -1) {
        root = new_child;
        return;
    }
    TreeNode& p = nodes[std::size_t(parent)];
    if (p.child1 == old_child)
        p.child1 = new_child;
    else
        p.child2 = new_child;
}

void AabbTree::rebalance_upwards(std::int32_t node) {
    while (node != -1) {
        // A rotation can put another node at the top of this subtree, so the walk goes on from the
        // index that balance returns.
        node = balance(node);
        refit(node);
        node = nodes[std::size_t(node)].parent;
    }
}

void AabbTree::insert_leaf(std::int32_t leaf) {
    if (root == -1) {
        root = leaf;
        nodes[std::size_t(leaf)].parent = -1;
        return;
    }
    const Aabb leaf_box = nodes[std::size_t(leaf)].box;
    std::int32_t index = root;
    while (nodes[std::size_t(index)].child1 != -1) {
        const TreeNode& n = nodes[std::size_t(index)];
        const double combined = aabb_perimeter(aabb_union(n.box, leaf_box));
        // Cost of pairing the leaf with this whole node, against pushing it further down, where
        // this node still has to grow. If the node's perimeter is 8 and the union's is 12,
        // stopping costs 24 and descending inherits 8. A leaf child whose union measures 10 then
        // costs 18, so the search goes down.
        const double cost = 2.0 * combined;
        const double inheritance = 2.0 * (combined - aabb_perimeter(n.box));
        auto child_cost = [&](std::int32_t c) {
            const TreeNode& cn = nodes[std::size_t(c)];
            double value = aabb_perimeter(aabb_union(cn.box, leaf_box)) + inheritance;
            // An inner child already pays for its own perimeter, so just its growth counts.
            if (cn.child1 != -1) value -= aabb_perimeter(cn.box);
            return value;
        };
        const double cost1 = child_cost(n.child1);
        const double cost2 = child_cost(n.child2);
        if (cost < cost1 && cost < cost2) break;
        const std::int32_t next = cost1 < cost2 ? n.child1 : n.child2;
        index = next;
        if (nodes[std::size_t(next)].child1 == -1) break;
    }
    const std::int32_t sibling = index;
    const std::int32_t old_parent = nodes[std::size_t(sibling)].parent;
    const std::int32_t parent = allocate_node();
    // Taken after allocate_node, which may have moved the vector. Box and height are still unset
    // here and are filled by the walk upwards.
    TreeNode& p = nodes[std::size_t(parent)];
    p.parent = old_parent;
    p.child1 = sibling;
    p.child2 = leaf;
    nodes[std::size_t(sibling)].parent = parent;
    nodes[std::size_t(leaf)].parent = parent;
    replace_child(old_parent, sibling, parent);
    rebalance_upwards(parent);
}

// The leaf's parent goes away with it and the sibling moves up into the parent's place. The leaf
// itself stays allocated, so the caller can free or reinsert it.
void AabbTree::remove_leaf(std::int32_t leaf) {
    if (leaf == root) {
        root = -1;
        nodes[std::size_t(leaf)].parent = -1;
        return;
    }
    const std::int32_t parent = nodes[std::size_t(leaf)].parent;
    const TreeNode& p = nodes[std::size_t(parent)];
    const std::int32_t grand = p.parent;
    const std::int32_t sibling = p.child1 == leaf ? p.child2 : p.child1;
    replace_child(grand, parent, sibling);
    nodes[std::size_t(sibling)].parent = grand;
    // This resets the node that p refers to, which is why grand and sibling were copied out first.
    free_node(parent);
    rebalance_upwards(grand);
    nodes[std::size_t(leaf)].parent = -1;
}

// Performs at most one rotation and returns the index now at the top of the subtree. With child
// heights 0 and 2, the second child moves up, keeps its taller child and hands the lower one to A,
// so the subtree's height falls from 3 to 2.
std::int32_t AabbTree::balance(std::int32_t ia) {
    TreeNode& a = nodes[std::size_t(ia)];
    if (a.child1 == -1 || a.height < 2) return ia;
    const std::int32_t ib = a.child1;
    const std::int32_t ic = a.child2;
    TreeNode& b = nodes[std::size_t(ib)];
    TreeNode& c = nodes[std::size_t(ic)];
    const std::int32_t bal = c.height - b.height;

    // Rotates `up` (a child of A) into A's place; `up` keeps the higher of its
    // children as its second child and hands the other to A.
    auto rotate_up = [&](std::int32_t iup, bool up_was_child2) {
        TreeNode& up = nodes[std::size_t(iup)];
        const std::int32_t f = up.child1;
        const std::int32_t g = up.child2;
        up.child1 = ia;
        up.parent = a.parent;
        a.parent = iup;
        replace_child(up.parent, ia, iup);
        const bool g_lower = nodes[std::size_t(g)].height < nodes[std::size_t(f)].height;
        const std::int32_t keep = g_lower ? f : g;
        const std::int32_t give = keep == f ? g : f;
        up.child2 = keep;
        if (up_was_child2)
            a.child2 = give;
        else
            a.child1 = give;
        nodes[std::size_t(give)].parent = ia;
        // A is now below `up`, so it has to be refitted first.
        refit(ia);
        refit(iup);
        return iup;
    };
    if (bal > 1) return rotate_up(ic, true);
    if (bal < -1) return rotate_up(ib, false);
    return ia;
}

std::vector<std::int32_t> AabbTree::query(const Aabb& box) const {
    std::vector<std::int32_t> out;
    std::vector<std::int32_t> stack{root};
    while (!stack.empty()) {
        const std::int32_t id = stack.back();
        stack.pop_back();
        // Covers the empty tree, whose root is -1.
        if (id == -1) continue;
        const TreeNode& n = nodes[std::size_t(id)];
        if (!aabb_overlap(n.box, box)) continue;
        if (n.child1 == -1) {
            out.push_back(n.user);
        } else {
            stack.push_back(n.child1);
            stack.push_back(n.child2);
        }
    }
    return out;
}

BroadProxy& BroadPhase::live_proxy(std::int32_t proxy) {
    BroadProxy& p = proxies.at(std::size_t(proxy));
    if (!p.alive) throw std::invalid_argument("dead proxy");
    return p;
}

void BroadPhase::touch_proxy(std::int32_t proxy) {
    live_proxy(proxy);
    move_buffer.push_back(proxy);
}

std::vector<std::pair<std::int32_t, std::int32_t>> BroadPhase::find_pairs() {
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    for (const std::int32_t id : move_buffer) {
        // A proxy may have died after it was touched, so stale entries are skipped rather than
        // rejected.
        if (id < 0 || std::size_t(id) >= proxies.size() || !proxies[std::size_t(id)].alive) continue;
        for (const std::int32_t other : tree.query(proxies[std::size_t(id)].fat_box)) {
            // Ordering each pair by id makes (7, 3) and (3, 7) equal, so when both proxies moved,
            // sorting and unique leave one entry.
            if (other != id) pairs.emplace_back(std::min(id, other), std::max(id, other));
        }
    }
    move_buffer.clear();
    std::sort(pairs.begin(), pairs.end());
    if (pairs.size() > pair_cap) pairs.resize(pair_cap);
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

}  // namespace kerva::cpu

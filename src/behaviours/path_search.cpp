/*
 * Finds routes over the path grid with a search in the manner of A*. It takes the cheapest open
 * node, tests it as a goal, then adds the cells reached by jumps and single steps; parent links
 * are walked back to give the path. The heap, node list and cost table are shared by the searches
 * of a thread, so one must end before the next begins. find_path runs searches with different
 * abilities in turn, and CreaturePath follows a result between frames.
 */
#include "behaviours/path_search.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "behaviours/path_grid.h"
#include "lua/genome_relations.h"

namespace kr {

namespace {

constexpr size_t kReservedNodes = 4096;
constexpr float kUnreached = 1e30f;
constexpr float kMoveCost = 10;
// A wet cell or one jump sample weighs as much as 1000 plain moves, so dry steps are strongly
// preferred.
constexpr float kSurfaceCost = 10000, kDiveCost = 13000, kJumpSampleCost = 10000;
// A cell of distance weighs four times a plain move, so tracking searches rush towards the goal
// and may return a path that isn't the cheapest.
constexpr int kTrackCost = 40;
constexpr int kJumpEvery = 5;
constexpr int kMaxJumpSamples = 511;
constexpr float kInitialJumpStep = 4;
constexpr int kStartNudges = 3;
constexpr float kFleeAreaScale = 0.4472136f;  // sqrt(0.2)
constexpr int kReplanFrames = 30;
constexpr float kReplanTargetMove = 16;
constexpr int kWaypointReach = 6;

struct PathNode {
    int cell = 0;
    float cost = 0;
    int depth = 0;
    int parent = -1;
    uint8_t jump = 0;
    float jump_vx = 0, jump_vy = 0;
};
static_assert(sizeof(PathNode) == 28);

// An open entry: the priority as an ordered key above the node index, so that one integer comparison
// orders by priority and then by node index.
using Open = uint64_t;
// Priority 10 has the bits 0x41200000 and becomes 0xC1200000; -1 has 0xBF800000 and becomes
// 0x407FFFFF, so it sorts first. Equal priorities go to the node added earlier.
Open open_entry(float priority, int node) {
    const uint32_t bits = std::bit_cast<uint32_t>(priority);
    const uint32_t key = bits & 0x80000000u ? ~bits : bits | 0x80000000u;  // floats in the order of their values
    return uint64_t(key) << 32 | uint32_t(node);
}
int open_node(Open o) { return int(uint32_t(o)); }

int cell_of(float p, int origin) { return int(std::floor((p - float(origin)) * 0.25f)); }

// A search's tables, kept by the thread from one search to the next, so that
// a search neither allocates them nor touches fresh pages.
struct SearchTables {
    std::vector<float> best;
    std::vector<PathNode> nodes;
    std::vector<Open> open;  // a binary heap, smallest on top
};

SearchTables& search_tables() {
    thread_local SearchTables tables;
    return tables;
}

// Made for one run, since the flag for the first jumps isn't reset. The grid and request are held
// by reference and must outlive it.
class Search {
public:
    Search(const PathGrid& g, float sx, float sy, const PathRequest& q) : g_(g), q_(q), sx_(sx), sy_(sy) {}

    PathSearchResult run();

private:
    bool tracking() const { return q_.goal_mode == 1 || q_.goal_mode == 3 || q_.goal_mode == 4; }
    bool avoids_marked() const { return q_.goal_mode == 2 || q_.goal_mode == 6 || q_.goal_mode == 7; }
    // The other modes have no point to head for; with 0 the search spreads by cost alone.
    int h(int c, int r) const {
        if (!tracking()) return 0;
        return kTrackCost * (std::abs(c - goal_c_) + std::abs(r - goal_r_));
    }
    uint8_t flags(int c, int r) const { return g_.flags_at(c, r); }
    bool solid(int c, int r) const { return g_.solid_at(c, r); }
    bool liquid(int c, int r) const { return (flags(c, r) & path_flag::liquid) != 0; }
    bool marked(int cell) const { return g_.marker_herd[size_t(cell)] >= 0; }
    bool is_goal(int c, int r) const;
    void add(int c, int r, int parent, float cost, int depth, uint8_t jump = 0, float vx = 0, float vy = 0);
    void push_open(Open o);
    Open pop_open();
    void expand(int node, int c, int r);
    void jumps(int node, int c, int r);
    void try_jump(int node, int c, int r, float dx, float dy, float lob);
    void neighbours(int node, int c, int r);
    uint8_t blocked_bits(int c, int r) const;
    std::vector<PathPoint> build(int last) const;

    const PathGrid& g_;
    const PathRequest& q_;
    float sx_, sy_;
    int goal_c_ = 0, goal_r_ = 0;
    SearchTables& tables_ = search_tables();
    std::vector<float>& best_ = tables_.best;
    std::vector<PathNode>& nodes_ = tables_.nodes;
    std::vector<Open>& open_ = tables_.open;
    bool initial_jumps_done_ = false;
};

// Expects a cell inside the grid. The area circle limits modes 1, 2, 5, 6 and 7 only. Mode 0 has
// no goal, so its search runs to its limits.
bool Search::is_goal(int c, int r) const {
    const int cell = g_.index(c, r);
    const float px = float(g_.origin_x + 4 * c + 2), py = float(g_.origin_y + 4 * r + 2);
    const float cx = float(g_.origin_x + 4 * c), cy = float(g_.origin_y + 4 * r);
    const int mode = q_.goal_mode;
    if (q_.area_radius > 0 && (mode == 1 || mode == 2 || mode == 5 || mode == 6 || mode == 7) &&
        std::hypot(px - q_.area_x, py - q_.area_y) > q_.area_radius)
        return false;
    switch (mode) {
    // The goal point only steers this mode: it ends on a marker of a hostile herd or of the target
    // entity.
    case 1: {
        const int herd = g_.marker_herd[size_t(cell)];
        if (herd >= 0 && herd != q_.herd && herd_relation(q_.herd, herd) < q_.hostile_below) return true;
        return q_.target_entity != 0 && g_.marker_entity[size_t(cell)] == q_.target_entity;
    }
    case 2:
        return std::abs(px - std::trunc(sx_)) + std::abs(py - std::trunc(sy_)) > float(q_.flee_distance) &&
               !liquid(c, r) && !marked(cell);
    case 3: {
        // Measured from the cell's top left corner: a goal 3 right and 3 down of one corner is 18
        // from it but 2 from the next diagonal one, so that cell ends the search.
        const float dx = cx - q_.goal_x, dy = cy - q_.goal_y;
        return dx * dx + dy * dy < 8;
    }
    case 4:
        return std::fabs(cx - q_.goal_x) < 8 && std::fabs(cy - q_.goal_y) < 256;
    case 5: {
        const int around[4][2] = {{c, r}, {c, r - 1}, {c - 1, r}, {c + 1, r}};
        for (const auto& a : around) {
            // A cell outside reads as solid without liquid, so the first test returns before
            // liquid_count would be indexed outside the grid.
            const uint8_t f = flags(a[0], a[1]);
            if (!(f & path_flag::liquid) || (f & q_.avoid_danger) ||
                g_.liquid_count[size_t(g_.index(a[0], a[1]))] != 16)
                return false;
        }
        return true;
    }
    case 6:
    case 7:
        if (std::hypot(px - q_.goal_x, py - q_.goal_y) < q_.goal_distance || marked(cell)) return false;
        return mode == 6 || q_.area_radius <= 0 ||
               std::hypot(px - q_.area_x, py - q_.area_y) <= kFleeAreaScale * q_.area_radius;
    case 8:
        return g_.ray_marks[size_t(cell)] != 0 && std::hypot(px - sx_, py - sy_) > 16;
    default:
        return false;
    }
}

void Search::add(int c, int r, int parent, float cost, int depth, uint8_t jump, float vx, float vy) {
    const int cell = g_.index(c, r);
    // An equal cost is refused, so the first node found stays. A dearer older node of the cell
    // remains in the heap and is skipped when popped.
    if (!(cost < best_[size_t(cell)])) return;
    // The start has no parent and is exempt, so a search can begin on a marked cell.
    if (parent >= 0 && avoids_marked() && marked(cell)) return;
    best_[size_t(cell)] = cost;
    nodes_.push_back({cell, cost, depth, parent, jump, vx, vy});
    push_open(open_entry(cost + float(h(c, r)), int(nodes_.size()) - 1));
}

void Search::push_open(Open o) {
    open_.push_back(o);
    std::push_heap(open_.begin(), open_.end(), std::greater<Open>());
}

Open Search::pop_open() {
    std::pop_heap(open_.begin(), open_.end(), std::greater<Open>());
    const Open top = open_.back();
    open_.pop_back();
    return top;
}

uint8_t Search::blocked_bits(int c, int r) const {
    uint8_t bits = g_.timed_marks[size_t(g_.index(c, r))];
    if (q_.blocked_moves) {
        const uint64_t key = path_cell_key(g_, c, r);
        for (const auto& [k, b] : *q_.blocked_moves)
            if (k == key) bits |= b;
    }
    return bits;
}

void Search::neighbours(int node, int c, int r) {
    // A copy, because add can grow the node list and leave a reference dangling.
    const PathNode n = nodes_[size_t(node)];
    const uint8_t blocked = blocked_bits(c, r);
    struct Dir {
        int dc, dr;
        uint8_t bit;
    };
    constexpr Dir kDirs[4] = {{-1, 0, path_block::left}, {0, 1, path_block::down}, {0, -1, path_block::up},
                              {1, 0, path_block::right}};
    for (const Dir& d : kDirs) {
        const int nc = c + d.dc, nr = r + d.dr;
        if (!g_.inside(nc, nr) || (blocked & d.bit)) continue;
        const int cell = g_.index(nc, nr);
        const uint8_t f = g_.cell_flags[size_t(cell)];
        if ((f & path_flag::solid) || (f & q_.avoid_danger) || g_.clearance[size_t(cell)] < q_.space_cells) continue;
        float extra = 0;
        if (f & path_flag::liquid) {
            const bool surface = g_.inside(nc, nr - 1) && !solid(nc, nr - 1) && !liquid(nc, nr - 1);
            if (surface && q_.can_swim_on_surface)
                extra = kSurfaceCost;
            else if (q_.can_dive)
                extra = kDiveCost;
            else
                continue;
        } else if (q_.can_fly) {
            extra = solid(nc, nr + 1) ? 0 : q_.cost_of_flying;
        } else {
            // A walker moves along ground or over liquid, down, or out of liquid. Up from a dry
            // cell fails, as the cell below the new one is the free cell just left; climbing takes
            // a jump.
            const bool ground = solid(nc, nr + 1) || liquid(nc, nr + 1);
            // From dry ground, a floor one cell lower can be stepped down to, but a deeper drop
            // can't be entered sideways.
            const bool step_down = d.dr == 0 && solid(c, r + 1) && g_.inside(nc, nr + 1) && !solid(nc, nr + 1) &&
                                   g_.inside(nc, nr + 2) && solid(nc, nr + 2);
            if (!(ground || d.dr > 0 || liquid(c, r) || step_down)) continue;
            if (!q_.can_walk && ground) continue;
        }
        add(nc, nr, node, n.cost + kMoveCost + extra, n.depth + 1);
    }
}

void Search::try_jump(int node, int c, int r, float dx, float dy, float lob) {
    const float length = std::hypot(dx, dy);
    if (length < 1.0f / 8388608.0f || q_.jump_speed <= 0) return;
    // With speed 200, lob 1 and gravity 350, a jump of 40 right and 30 up is 50 long and takes 15
    // frames; vx is 160 and vy is (-30 - 10.94) * 4 = -163.75. A larger lob stretches the flight
    // time.
    const float frames = length / q_.jump_speed * lob * 60;
    if (!(frames > 0)) return;
    const float vx = dx * 60 / frames;
    const float vy = (dy - q_.gravity / 3600 * frames * frames / 2) * 60 / frames;
    const float time = vx != 0 ? dx / vx : 0;
    // The same jump gives (40.94 + 40 + 10.94) / 4, so 22 samples. A jump with dx 0 gets none and
    // ends here, before the loop divides by vx.
    const int samples = int((std::fabs(time * vy) + std::fabs(dx) + std::fabs(q_.gravity / 2 * time * time)) / 4);
    if (samples < 1 || samples > kMaxJumpSamples) return;

    const PathNode n = nodes_[size_t(node)];
    const float corner_x = float(g_.origin_x + 4 * c), corner_y = float(g_.origin_y + 4 * r);
    int counted = 0, last_row = r;
    for (int i = 1; i <= samples; ++i) {
        const float t = float(i) * (dx / float(samples)) / vx;
        const int px = int(corner_x + float(i) * dx / float(samples));
        const int py = int(corner_y + vy * t + q_.gravity / 2 * t * t);
        const int sc = int(std::floor(float(px - g_.origin_x) / 4)), sr = int(std::floor(float(py - g_.origin_y) / 4));
        // The arc may leave the grid and come back; samples outside are neither tested nor counted
        // in the cost.
        if (!g_.inside(sc, sr)) continue;
        const uint8_t f = g_.flags_at(sc, sr);
        if ((f & path_flag::solid) || (f & q_.avoid_danger)) return;
        ++counted;
        auto side_holds = [&](int x) { return solid(x, sr) || g_.standing_spot(x, sr) || g_.standing_spot(x, sr + 1); };
        // Landing needs a lower row than the last sample inside the grid, so a rising arc can't
        // land, and footing or a wall on both sides.
        const bool lands = g_.standing_spot(sc, sr) && side_holds(sc - 1) && side_holds(sc + 1) && sr > last_row;
        last_row = sr;
        if (!lands) continue;
        const int cell = g_.index(sc, sr);
        // The first landing ends the arc, even short of the aimed point. 20 counted samples cost
        // 200010, against 10 for a plain step.
        if (g_.clearance[size_t(cell)] >= q_.space_cells)
            add(sc, sr, node, n.cost + kMoveCost + kJumpSampleCost * float(counted), n.depth + 1, 1, vx, vy);
        return;
    }
}

void Search::jumps(int node, int c, int r) {
    if (!q_.can_jump || q_.can_fly) return;
    const PathNode n = nodes_[size_t(node)];
    if (!solid(c, r + 1) || solid(c, r)) return;
    // Jumps are tried at every fifth depth, the start included, or at a ledge where the next cell
    // in the walking direction has no ground.
    bool due = n.depth % kJumpEvery == 0;
    if (!due && n.parent >= 0) {
        const int pc = nodes_[size_t(n.parent)].cell;
        const int dir = c - pc % g_.width;
        if (pc / g_.width == r && std::abs(dir) == 1) due = g_.inside(c + dir, r + 1) && !solid(c + dir, r + 1);
    }
    if (!due) return;
    if (!initial_jumps_done_) {
        initial_jumps_done_ = true;
        // Only the first node due for jumps gets this sweep, at the default distances 51 * 41 - 1
        // = 2090 arcs. Later ones use the given trajectories, each also mirrored.
        for (float dx = -q_.initial_jump_max_distance_x; dx <= q_.initial_jump_max_distance_x; dx += kInitialJumpStep)
            for (float dy = -q_.initial_jump_max_distance_y; dy <= q_.initial_jump_max_distance_y;
                 dy += kInitialJumpStep)
                if (dx != 0 || dy != 0) try_jump(node, c, r, dx, dy, q_.initial_jump_lob);
        return;
    }
    for (const PathRequest::Jump& j : q_.jump_trajectories) {
        try_jump(node, c, r, j.x, j.y, j.lob);
        try_jump(node, c, r, -j.x, j.y, j.lob);
    }
}

void Search::expand(int node, int c, int r) {
    jumps(node, c, r);
    neighbours(node, c, r);
}

std::vector<PathPoint> Search::build(int last) const {
    std::vector<int> chain;
    // Node 0 is the start and is left out, unless the first move is a jump: then it goes in front
    // as the point to take off from.
    for (int i = last; i > 0; i = nodes_[size_t(i)].parent) chain.push_back(i);
    std::vector<int> order(chain.rbegin(), chain.rend());
    if (!order.empty() && nodes_[size_t(order.front())].jump) order.insert(order.begin(), 0);
    std::vector<PathPoint> path;
    path.reserve(order.size());
    for (int i : order) {
        const PathNode& n = nodes_[size_t(i)];
        const int c = n.cell % g_.width, r = n.cell / g_.width;
        path.push_back({g_.origin_x + 4 * c + 2, g_.origin_y + 4 * r + 2, n.jump, n.jump_vx, n.jump_vy, 0});
    }
    for (size_t i = 0; i + 1 < path.size(); ++i) path[i].next_is_jump = path[i + 1].is_jump;
    return path;
}

PathSearchResult Search::run() {
    if (g_.empty()) return {};
    int c = cell_of(sx_, g_.origin_x), r = cell_of(sy_, g_.origin_y);
    if (!g_.inside(c, r)) return {};
    if (solid(c, r)) {
        bool found = false;
        for (int d = 1; d <= 3 && !found; ++d) {
            const int tries[3][2] = {{c - d, r}, {c + d, r}, {c, r - d}};
            for (const auto& t : tries)
                if (g_.inside(t[0], t[1]) && !solid(t[0], t[1])) {
                    c = t[0];
                    r = t[1];
                    found = true;
                    break;
                }
        }
        if (!found) return {};
    } else if (!q_.can_fly) {
        // A start in the air is lowered up to 3 cells. The edge counts as solid, so r stays inside
        // the grid.
        for (int k = 0; k < kStartNudges; ++k) {
            if (liquid(c, r) || liquid(c, r + 1) || solid(c, r + 1)) break;
            ++r;
        }
    }
    goal_c_ = cell_of(q_.goal_x, g_.origin_x);
    goal_r_ = cell_of(q_.goal_y, g_.origin_y);
    best_.assign(size_t(g_.width) * size_t(g_.height), kUnreached);
    nodes_.clear();
    nodes_.reserve(kReservedNodes);
    open_.clear();
    open_.reserve(4 * kReservedNodes);
    // Has to be the first node: the goal test, the partial path and build all take node 0 for the
    // start.
    add(c, r, -1, 0, 0);

    int expanded = 0, closest = -1, closest_h = 0;
    while (!open_.empty() && expanded < q_.iterations_max) {
        const int node = open_node(pop_open());
        const PathNode n = nodes_[size_t(node)];
        if (n.cost > best_[size_t(n.cell)]) continue;
        ++expanded;
        if (q_.iteration_counter) ++*q_.iteration_counter;
        const int nc = n.cell % g_.width, nr = n.cell / g_.width;
        if (node != 0 && is_goal(nc, nr)) return {build(node), PathSearchOutcome::complete};
        if (tracking() && (closest < 0 || h(nc, nr) < closest_h)) {
            closest = node;
            closest_h = h(nc, nr);
        }
        // Nodes at the depth limit are still tested as goals, just not expanded.
        if (n.depth < q_.max_depth) expand(node, nc, nr);
    }
    // Running out of cells gives no path, even with a closest node known; a partial one needs a
    // spent budget with entries left open.
    if (open_.empty()) return {};
    PathSearchResult partial{{}, PathSearchOutcome::partial};
    if (tracking() && closest > 0) partial.path = build(closest);
    return partial;
}

}  // namespace

// Origin 8 with column 1 and origin 12 with column 0 both give world column 3, so a key stays
// valid when the window moves.
uint64_t path_cell_key(const PathGrid& grid, int column, int row) {
    const uint64_t x = uint64_t(int64_t((grid.origin_x >> 2) + column)) << 32;
    return x ^ uint64_t(uint32_t((grid.origin_y >> 2) + row));
}

PathSearchResult search_path(const PathGrid& grid, float start_x, float start_y, const PathRequest& request) {
    return Search(grid, start_x, start_y, request).run();
}

std::vector<PathPoint> find_path(const PathGrid& grid, float start_x, float start_y, const PathRequest& request) {
    std::vector<PathPoint> fallback;
    // Each attempt gets the whole iterations_max, so a call may expand up to three times that many
    // nodes, and iteration_counter sums them.
    auto attempt = [&](bool fly, bool jump) {
        PathRequest q = request;
        q.can_fly = fly ? q.can_fly : 0;
        q.can_jump = jump ? q.can_jump : 0;
        PathSearchResult r = search_path(grid, start_x, start_y, q);
        if (r.outcome == PathSearchOutcome::complete && !r.path.empty()) {
            fallback = std::move(r.path);
            return true;
        }
        if (r.outcome == PathSearchOutcome::partial && fallback.empty()) fallback = std::move(r.path);
        return false;
    };
    if ((request.can_walk || request.can_dive || request.can_swim_on_surface) && attempt(false, false))
        return fallback;
    if (request.can_fly && attempt(true, false)) return fallback;
    if (request.can_jump && attempt(false, true)) return fallback;
    return fallback;
}

CreaturePath::Waypoint CreaturePath::next_waypoint(const PathGrid& grid, float mover_x, float mover_y, float tx,
                                                   float ty, int frame, int space, int depth_limit) {
    if (grid.empty()) return {tx, ty};
    // The target's move is measured from where it stood at the last plan, so slow drift adds up: 1
    // pixel a frame replans after 17 frames.
    if (frame >= replan_frame || std::hypot(tx - target_x, ty - target_y) > kReplanTargetMove) {
        PathRequest q;
        q.can_fly = 1;
        q.can_walk = 1;
        q.space_cells = space;
        q.max_depth = depth_limit;
        q.iterations_max = 1500;
        // No target entity is set, so reaching the point ends nothing; unless a hostile marker is
        // met, the mover follows a partial path to the cell nearest the point.
        q.goal_mode = 1;
        q.goal_x = tx;
        q.goal_y = ty;
        path = find_path(grid, mover_x, mover_y, q);
        next = 0;
        replan_frame = frame + kReplanFrames;
        target_x = tx;
        target_y = ty;
    }
    // Several points within reach are passed in one call; next goes back to 0 only on a new plan.
    while (next < path.size() && std::abs(float(path[next].x) - mover_x) <= kWaypointReach &&
           std::abs(float(path[next].y) - mover_y) <= kWaypointReach)
        ++next;
    if (next < path.size()) return {float(path[next].x), float(path[next].y)};
    return {tx, ty};
}

}  // namespace kr

#pragma once
// Routes for creatures over the navigation grid: a best-first search with
// walking, flying, swimming, diving and jump moves towards one of eight kinds
// of goal, within limits of depth and expanded nodes. Main thread only; the
// grid must not change during a search.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kr {

struct PathGrid;

// What a creature asks a search for.
struct PathRequest {
    uint8_t can_fly = 0, can_walk = 1, can_jump = 0, can_dive = 0, can_swim_on_surface = 0;
    int space_cells = 0;          // the clearance a cell needs to be entered
    float cost_of_flying = 20;    // extra cost of a flying move into a cell with no solid below
    int max_depth = 50;           // nodes this deep are not expanded
    int iterations_max = 1500;    // expanded nodes before the search stops
    float initial_jump_max_distance_x = 100, initial_jump_max_distance_y = 80;
    float jump_speed = 200;       // pixels per second
    float initial_jump_lob = 1;
    struct Jump {
        float x, y, lob;
    };
    std::vector<Jump> jump_trajectories;
    float gravity = 350;          // pixels per second squared
    uint8_t avoid_danger = 7;     // danger bits whose cells are never entered
    int goal_mode = 0;
    float goal_x = 0, goal_y = 0, goal_distance = 100;
    float area_x = 0, area_y = 0, area_radius = 0;  // a radius above 0 keeps goals in this circle
    int herd = -1, hostile_below = 100, target_entity = 0, flee_distance = 100;
    int* iteration_counter = nullptr;  // counts expanded nodes when given
    // The creature's own blocked moves: (path_cell_key, path_block bits).
    const std::vector<std::pair<uint64_t, uint8_t>>* blocked_moves = nullptr;
};

// One point of a found path: the centre of its cell.
struct PathPoint {
    int x = 0, y = 0;
    uint8_t is_jump = 0;         // the move into this point is a jump
    float jump_vx = 0, jump_vy = 0;  // its initial velocity, pixels per second
    uint8_t next_is_jump = 0;    // the move out of this point is a jump
};
static_assert(sizeof(PathPoint) == 24);

enum class PathSearchOutcome { complete, none, partial };

struct PathSearchResult {
    std::vector<PathPoint> path;
    PathSearchOutcome outcome = PathSearchOutcome::none;
};

// The key of a grid cell among blocked moves: its world cell column shifted
// up 32 bits, XOR its 32-bit world cell row.
uint64_t path_cell_key(const PathGrid& grid, int column, int row);

PathSearchResult search_path(const PathGrid& grid, float start_x, float start_y, const PathRequest& request);
// Walking (also diving and swimming), then flying, then jumping: the first
// complete path, else the first non-empty partial one.
std::vector<PathPoint> find_path(const PathGrid& grid, float start_x, float start_y, const PathRequest& request);

// A steering mover's path towards a target, re-planned every 30 frames or
// when the target moves more than 16 pixels.
struct CreaturePath {
    std::vector<PathPoint> path;
    size_t next = 0;
    int replan_frame = 0;
    float target_x = 0, target_y = 0;

    struct Waypoint {
        float x, y;
    };
    // The point to steer towards; the target itself without a grid or a path.
    Waypoint next_waypoint(const PathGrid& grid, float mover_x, float mover_y, float target_x, float target_y,
                           int frame, int space, int depth_limit);
};

}  // namespace kr

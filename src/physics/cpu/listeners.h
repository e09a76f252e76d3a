#pragma once
// Callbacks and records exchanged between the world step, the contact layer
// and the island solvers.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "physics/cpu/manifold.h"
#include "physics/cpu/solver_body.h"

namespace kerva::cpu {

class WorldToi;

// The owner's view of contacts; every member may be empty.
struct ContactListeners {
    std::function<void(WorldToi&, int)> touch_begin = {};
    std::function<void(WorldToi&, int)> touch_end = {};
    std::function<void(WorldToi&, int, const ContactManifold&)> pre_solve = {};
    std::function<void(WorldToi&, int, std::span<const ContactImpulse>)> post_solve = {};
    std::function<bool(WorldToi&, int, int)> pair_filter = {};
};

// An island handed to an island solver (discrete or time of impact).
struct ToiIsland {
    std::vector<std::int32_t> bodies;
    std::vector<std::int32_t> contacts;
    double dt = 0.0;
    std::int32_t velocity_iterations = 0;
    std::int32_t position_iterations = 0;
    std::vector<std::int32_t> joints;
};

struct WorldToiHooks {
    std::function<void(WorldToi&, int)> contact_hook = {};
    std::function<void(WorldToi&, const ToiIsland&)> island_hook = {};
    std::function<void(WorldToi&)> pairs_hook = {};
};

// The constraint kernel that WorldToi::solve_toi_island runs on its rows.
struct ToiKernel {
    std::function<void(std::span<BodyKinematics>)> load = {};
    std::function<bool(std::span<BodyKinematics>, int, int)> solve_positions = {};
    std::function<void(std::span<BodyKinematics>)> init_velocities = {};
    std::function<void(std::span<BodyKinematics>)> solve_velocities = {};
    std::function<void()> report = {};
};

struct ToiStats {
    std::int32_t status = 0;  // 0 complete, 2 stopped at a limit
    std::int32_t sub_steps = 0;
    std::int32_t discarded = 0;
    std::int32_t computations = 0;
};

struct StepStats {
    std::int32_t islands = 0;
    std::int32_t put_to_sleep = 0;
    ToiStats toi;
};

}  // namespace kerva::cpu

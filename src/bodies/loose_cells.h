#pragma once
// Cells of a material that names a rigid-body material in its
// convert_to_box2d_material do not stay in the cell world once they lose
// their support. Every cell of such a material in the window is remembered;
// a remembered cell whose material changed since the last tick (dug out,
// burnt, eaten) starts a search from its neighbours: each connected group of
// that material the ground does not hold is cut out of the window and becomes
// a rigid body with an image slot of its own, or a spray of particles when it
// is tiny.
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "behaviours/loose_ground.h"

namespace kr {

class EntityRuntime;
struct EntityUploads;
struct GpuSlots;
struct ParticleRequests;
struct PhysicsState;

inline constexpr int kLooseBodyMaxSide = 128;    // a group wider or taller stays in the world
inline constexpr int kLooseParticleCells = 4;    // a group of at most this many cells becomes particles
inline constexpr int kLooseSearchHalf = 192;     // a flood fill keeps to [seed - 192, seed + 191]
inline constexpr uint32_t kLooseGroundMask = 0x25;  // a neighbour whose flags & 0x25 are 1 holds a group

// One remembered cell: its world cell and material, -1 once taken as a candidate.
struct LooseCell {
    int32_t x = 0, y = 0;
    int32_t material = -1;
};

// What the loose cells keep from tick to tick.
struct LooseCellsState {
    std::vector<LooseCell> queue;  // the window's loose cells as the last pass left it
    std::vector<int> marks;        // per window cell: the generation that last visited it
    int generation = 0;            // rises on every tick with candidates, so old marks go stale
    int images = 0;                // running number of the "loose#" pictures
};

// The references of one pass.
struct LooseCellsTick {
    LooseWindow window;             // the read-back cells, their origin, materials, records and textures
    int32_t view_x = 0, view_y = 0;  // the current view origin: while it differs from the window's, nothing runs
    EntityRuntime* world = nullptr;  // its set_cell erases the cells; null: nothing runs
    PhysicsState& physics;           // the targets, the state, the body table, makeRigid and the part slots
    GpuSlots* slots = nullptr;       // null: no bodies, only particles
    EntityUploads* uploads = nullptr;
    ParticleRequests* particles = nullptr;  // null: tiny groups vanish without particles
    std::mt19937& rng;
    bool log = false;  // KR_LOOSELOG
};

void process_loose_cells(LooseCellsTick& t);

// Cuts one group (world cells) out of the window as particles or a body of `target`; true when it went.
bool make_loose_cells_body(LooseCellsTick& t, const std::vector<std::pair<int32_t, int32_t>>& cells, int target);

}  // namespace kr

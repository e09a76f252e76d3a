#pragma once
// The test and diagnostic hooks of the materials step: each, when its switch
// is set, spawns, shoots, hits, ignites or counts cells and prints what it
// sees, so that automated runs can check the simulation. The counting and
// printing parts work on plain inputs: the cell read-back and the materials.
#include <functional>
#include <string>

#include "core/testing/test_hook_switches.h"
#include "gpu/read_backs.h"

namespace kr {

class EntityRuntime;
class MaterialTable;
class RigidBodyTable;

// What the hooks keep across ticks.
struct TestHookState {
    double bounce_x = 0, bounce_y = 0;  // KR_BOUNCEFXAT's test point, re-taken up to its first frame
};

// A single-projectile shot of an entity file at (x, y) with a velocity in
// cells per frame and the spawn's mode, slot code and herd code.
using SingleShot =
    std::function<void(const std::string& file, float x, float y, float vx, float vy, int mode, int slot, int herd)>;

// What the hooks reach in a tick.
struct TestHookWorld {
    EntityRuntime* world = nullptr;  // null: the entity hooks do nothing
    ReadBacks reads;
    const MaterialTable* materials = nullptr;  // null: the cell hooks do nothing
    int frame = 0;
    double spawn_x = 0, spawn_y = 0;   // the run's spawn point
    float player_x = 0, player_y = 0;  // from the control block
    SingleShot shoot_single;           // empty outside automated runs with projectile kinds
    // The bodies' records and the blast into their pixels; null and empty outside automated runs with bodies.
    const RigidBodyTable* bodies = nullptr;
    std::function<void(double x, double y, double radius, double durability, double energy, double stain)>
        body_blast = {};
};

// KR_TESTSPAWN and KR_TESTSHOT, right after the electricity step.
void run_spawn_test_hooks(const TestHookSwitches& sw, TestHookWorld& w);
// The other hooks in their order, then the KR_SCRIPTLOG count of periodic script runs.
void run_test_hooks(const TestHookSwitches& sw, TestHookState& state, TestHookWorld& w, bool script_log);

// ---- the cell counts, over the cells of the read-back that lie in the box ----

// KR_MATBOX: the optional map rows, then "frame %d: box" with " %s %d" per material in name order.
std::string mat_box_text(const ReadBacks& reads, const MaterialTable& materials, const MatBoxSwitch& s, int frame);
// KR_SOLIDCOUNT: cells of a solid material or one with "liquid_sand".
long count_solid_cells(const ReadBacks& reads, const MaterialTable& materials, const CellBox& box);

struct FireCounts {
    long burning = 0, flames = 0;
};
// KR_FIRECOUNT: burning cells and cells of the material "fire" in the whole read-back.
FireCounts count_fire_cells(const ReadBacks& reads, const MaterialTable& materials);

struct CellHistCounts {
    long fire = 0, oil = 0, burning = 0;
};
CellHistCounts cell_hist_counts(const ReadBacks& reads, const MaterialTable& materials, const CellHistSwitch& s);

// KR_BOUNCEFXAT's report of the cells within 16 of a point.
std::string bounce_fx_text(const ReadBacks& reads, const MaterialTable& materials, double x, double y, int frame);

}  // namespace kr

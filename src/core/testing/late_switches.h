#pragma once
// The test switches of the late step: every frame after the last-frame checks,
// the player's money, scripted teleports, entity and creature lists and the
// player's lines of automated runs, the rigid-body records, a hung main thread. Frame N means that the
// tick counter is N.
#include <functional>

#include "gpu/read_backs.h"

namespace kr {

class MaterialTable;
class RigidBodyTable;
struct TestSwitchPlan;
struct EntityWorldState;

struct LateSwitchSources {
    const TestSwitchPlan& plan;
    int tick = 0;
    bool automated = false;
    EntityWorldState& entities;
    const float* ctrl;  // the mapped control record
    ReadBacks reads;
    std::function<void(double x, double y)> teleport = {};  // teleport_to with the player, camera and view
    const RigidBodyTable* bodies = nullptr;                  // KR_BODIES, KR_EMBEDCHECK; null: no lines
    const MaterialTable* materials = nullptr;
};

void run_late_switches(const LateSwitchSources& s);

}  // namespace kr

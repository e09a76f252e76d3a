#pragma once
// Creatures and props take damage from the materials they stand in (acid
// unless their DamageModelComponent names others). The cells of a 5 x 17 box
// around a slot are counted only on contact, on a move to another cell or
// every 21 ticks; what was gathered is applied every 15th tick, staggered by
// entity id, as pending damage of the slot.
#include <climits>
#include <functional>
#include <map>
#include <vector>

namespace kr {

struct GpuSlots;
class MaterialTable;

struct MaterialDamageState {
    int component = 0;                       // the DamageModelComponent the state was built from
    int counted_frame = -1000;               // the tick of the last count
    int contact_frame = -1000;               // the last tick a damaging cell was found
    int cell_x = INT_MIN, cell_y = INT_MIN;  // the slot's cell at the last count
    std::vector<int> materials;              // the damaging materials' indices
    std::vector<double> values;              // the damage of one cell of each
    std::vector<double> gathered;            // damage gathered per material since the last application
};

// Per entity id, kept across ticks.
using MaterialDamageStates = std::map<int, MaterialDamageState>;

struct MaterialDamageWorld {
    GpuSlots& slots;  // the host records, their entities and the upload queue
    const MaterialTable& materials;
    // The material index of a cell of the last read-back; -1 outside it.
    std::function<int(int x, int y)> material_at = {};
    int frame = 0;     // the tick
    bool log = false;  // KR_SCRIPTLOG
};

// One tick over the slots in use: the states of entities that died are dropped first.
void update_material_damage(MaterialDamageStates& states, const MaterialDamageWorld& w);

}  // namespace kr

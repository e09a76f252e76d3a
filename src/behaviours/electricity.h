#pragma once
// Electricity over the cell window: the cell tests it reads and the cell it
// ignites, handed in for one tick, and the state it keeps for the process.
#include <cstdint>
#include <functional>

namespace kr {

class EntityRuntime;

// The window tests of one tick; dropped when the tick's electricity is done.
struct ElectricityCellOps {
    std::function<bool(int x, int y)> cell_occupied = {};
    std::function<bool(int x, int y)> cell_conducts = {};
    std::function<bool(int x, int y)> cell_burnable = {};
    std::function<void(int x, int y, int chance)> ignite_cell = {};
};

inline constexpr uint32_t kElectricitySparkSeed = 0x07a3c1d5u;

struct ElectricityState {
    uint32_t spark_seed = kElectricitySparkSeed;

    // One tick of electricity. How it spreads and sparks comes with its rules; until then a tick changes nothing.
    void update(EntityRuntime& world, int frame, const ElectricityCellOps& ops);
};

}  // namespace kr

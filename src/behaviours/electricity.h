#pragma once
// Electricity over the cell window: sources emit short-lived walker entities
// into conductive cells, walkers run along conductive cells marking each one
// they touch with the frame, and receivers near a recently marked cell send
// their scripts the "electrified" and "switched" events. The cell tests it
// reads and the cell it ignites are handed in for one tick.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kr {

class EntityRuntime;

// The window tests of one tick; dropped when the tick's electricity is done.
struct ElectricityCellOps {
    std::function<bool(int x, int y)> cell_occupied = {};
    std::function<bool(int x, int y)> cell_conducts = {};
    std::function<bool(int x, int y)> cell_burnable = {};
    std::function<void(int x, int y, int chance)> ignite_cell = {};
};

inline constexpr uint32_t kElectricitySparkSeed = 0x07a3c1d5u;  // 128172501
inline constexpr const char* kElectricityWalkerFile = "data/entities/misc/electricity.xml";
inline constexpr int kElectricityMaxReach = 1024;  // a source's radius and a walker's speed count at most this
inline constexpr size_t kMarkedCellsPruneAbove = 200000;
inline constexpr int kMarkedCellsKeepFrames = 60;
inline constexpr int kRecentMarkFrames = 9;

struct ElectricityState {
    // 64-bit FNV-1a over the key's 8 bytes, least significant first.
    struct CellKeyHash {
        size_t operator()(uint64_t key) const;
    };
    using MarkedCells = std::unordered_map<uint64_t, int, CellKeyHash>;

    MarkedCells marked_cells = MarkedCells(8);  // cell key -> frame it last carried electricity
    uint32_t rng_state = kElectricitySparkSeed;
    std::vector<uint8_t> conductive_materials;  // 1 per material that conducts, rebuilt when the table changes

    ElectricityState() { marked_cells.max_load_factor(1.0f); }

    static uint64_t cell_key(int x, int y) { return uint64_t(uint32_t(x)) << 32 | uint32_t(y); }
    static size_t cell_key_hash(uint64_t key);
    // The walkers' generator: a float in 0..1.
    float random_unit();
    bool recently_marked(int x, int y, int frame) const;
    void mark(int x, int y, int frame) { marked_cells[cell_key(x, y)] = frame; }

    // One tick: pruning, sources, walkers, receivers.
    void update(EntityRuntime& world, int frame, const ElectricityCellOps& ops);
};

// The field as a number, the default when the component or the field is missing.
double component_number(EntityRuntime& world, int component, const std::string& field, double fallback);
// Writes the value with "%f" into the field's text, creating the field.
void set_component_number(EntityRuntime& world, int component, const std::string& field, double value);

}  // namespace kr

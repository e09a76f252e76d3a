#pragma once
// The count of cells of two materials in a world rectangle, over the cell
// window read back from the GPU and the stored cells outside it.
#include <cstdint>

#include "world/world_store.h"

namespace kr {

struct EntityDef;

struct AreaCells {
    const uint32_t* window = nullptr;  // last read-back, kViewW x kViewH words; null before the first
    int32_t window_x = 0, window_y = 0;  // world cell of its word 0
    const ChunkCells* chunks = nullptr;  // the store's cells; null: none stored
};

// The cells of [floor x0, floor x1] x [floor y0, floor y1] whose material is
// `material` or `material2` (-1: none). `mode` comes in as the caller's
// mode (1: a missing cell counts as a match) and goes out as the number of
// cells examined. -1 for more than 4,000,000 cells (mode untouched), a corner
// that is not finite, an inverted range, a missing cell outside mode 1, or
// no cell present at all.
int count_area_materials(const AreaCells& cells, int material, int material2, double x0, double y0, double x1,
                         double y1, int& mode);

// An integer setting of the crack effect: the field of the template's first
// ElectricityComponent, the default where the field is not set, there is no
// such component or no template (null).
int crack_template_int(const EntityDef* crack_template, const char* field, int default_value);

}  // namespace kr

#pragma once
// The cell test that the line probe and the surface queries share: whether a
// cell of last frame's read-back holds a surface or a liquid, that is a
// material other than air whose kind is neither gas nor fire.
#include <cstdint>
#include <span>

#include "entities/cell_readback.h"

namespace kr {

class LuaHost;

// Material kinds by material index (0 liquid, 1 sand, 2 gas, 3 fire, 4 solid), one list for every host:
// filled once, under a lock, from the first host whose material briefs give any; empty until then.
std::span<const int> surface_cell_types(LuaHost& host);

// The test at world cell (x, y). A cell the read-back does not hold, air, a gas and a fire never block; a
// material without a known kind does.
bool is_surface_or_liquid_cell(const CellReadback& cells, int64_t x, int64_t y, LuaHost& host);

// The test at the cell that holds the point (x, y): its coordinates floored. A point beyond the read-back,
// however far, never blocks.
bool is_surface_or_liquid_point(const CellReadback& cells, double x, double y, LuaHost& host);

}  // namespace kr

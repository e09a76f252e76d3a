#pragma once
// The game's material area checkers: every few frames a checker counts the
// cells of one or two materials in a box around its entity and, when the box
// is full of them (or in failure mode no longer is), runs its entity's
// scripts and may kill it.
#include <functional>
#include <string>

namespace kr {

class EntityRuntime;

// (min x, min y, max x, max y, material, material2, mode in and cells examined out) -> matches, -1: cannot count.
using AreaCount = std::function<int(double x0, double y0, double x1, double y1, const std::string& material,
                                    const std::string& material2, int& mode)>;
// (min x, min y, max x, max y) -> whether the box may be examined.
using BoxAllowed = std::function<bool(double x0, double y0, double x1, double y1)>;

// Collects the frame's due checks first, then counts and acts; allowed may be empty.
void run_material_area_checkers(EntityRuntime& world, const AreaCount& count, const BoxAllowed& allowed);

}  // namespace kr

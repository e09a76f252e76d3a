#pragma once
// The cast state of a shot as the kernels read it: the lanes of its
// ShotModifierRow and the modifier text that turns its projectiles' plain
// kinds into the kinds it casts.
#include <functional>
#include <string>

namespace kr {

struct Shot;
struct ShotModifierRow;

// Lanes 2 to 13 and 15 of the row; the first record, the count and lane 14 are left as they are.
// The material index may be empty: the trail then has no material.
void write_shot_modifier_row(const Shot& shot, double speed_factor,
                             const std::function<int(const std::string&)>& material_index, ShotModifierRow& row);

// extra_entities, then "|cm=material:amount" and "|ge=game effects" when the shot sets them.
std::string shot_modifier_text(const Shot& shot);

}  // namespace kr

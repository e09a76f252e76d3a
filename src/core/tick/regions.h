#pragma once
// The regions of a due tick (regions_pass): test hops, region plans,
// the spawns of the tiles around the player and the region ahead of it.
#include <optional>

namespace kr {

// KR_HOP: the sideways jump of this frame, when one is due. Every `every`-th
// frame after frame 0 the player jumps 512 cells right, or with `back` left
// on even multiples and right on odd ones.
std::optional<double> hop_distance(int frame, int every, bool back);

}  // namespace kr

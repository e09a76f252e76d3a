#pragma once
// A PathFindingComponent's extra jump arcs: its jump_trajectories text, number
// triples "x,y,lob" separated by ";", parsed once per distinct text for the
// run. Main thread only.
#include <string>
#include <vector>

#include "behaviours/path_search.h"

namespace kr {

// Each piece read as "%f,%f,%f"; numbers it does not give stay (0, 0, 1).
std::vector<PathRequest::Jump> parse_jump_trajectories(const std::string& text);

// The parsed list of the text, kept for the run.
const std::vector<PathRequest::Jump>& jump_trajectories_of(const std::string& text);

}  // namespace kr

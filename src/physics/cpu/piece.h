#pragma once
// One convex piece of a fixture, in its body's frame.
#include <cstdint>
#include <vector>

#include "physics/cpu/geometry.h"

namespace kerva::cpu {

// One vertex is a circle, two an edge, three to eight a counter-clockwise
// convex polygon. An edge may know its neighbours in a chain.
struct FixturePiece {
    std::vector<Vec2> vertices;
    double radius = 0.0;
    Vec2 before;  // neighbour vertex before the first vertex
    Vec2 after;   // neighbour vertex after the last vertex
    std::uint8_t has_before = 0;
    std::uint8_t has_after = 0;
};

inline constexpr int max_piece_vertices = 8;

}  // namespace kerva::cpu

#pragma once
// Plain 2-D points of the shape code: lattice corners (integer) and polygon
// corners (double), both x to the right and y downward.
#include <cstdint>

namespace kr::phys {

struct IPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const IPoint&, const IPoint&) = default;
};

struct DPoint {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const DPoint&, const DPoint&) = default;
};

}  // namespace kr::phys

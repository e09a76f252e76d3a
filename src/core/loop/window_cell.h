#pragma once

namespace kr {

// A window coordinate to a cell coordinate, with the crop offset and scale of that axis.
inline double window_to_cell(double offset, double scale, double window_coord) {
    return (window_coord + offset) / scale;
}

}  // namespace kr

#pragma once

namespace kr {

// The output picture's scale and crop: window pixel x shows cell (x + crop_x) / scale.
struct WindowCrop {
    double scale = 1, crop_x = 0, crop_y = 0;
};

// A window coordinate to a cell coordinate, with the crop offset and scale of that axis.
inline double window_to_cell(double offset, double scale, double window_coord) {
    return (window_coord + offset) / scale;
}

// The other way: a world coordinate to a window coordinate, with the view origin, scale and crop offset of that axis.
inline double world_to_screen(double origin, double scale, double offset, double world_coord) {
    return (world_coord - origin) * scale - offset;
}

}  // namespace kr

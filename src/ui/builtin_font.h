#pragma once
// The font drawn when the canvas has no usable bitmap font: a 5 x 8 cell per
// printable byte (32 to 126), one byte per column from the left, bit r the
// pixel of row r from the top; rows 0 to 6 hold the letters, row 7 only the
// descenders of ',', 'g', 'p', 'q' and 'y'. The advance is 6 pixels.
#include <cstdint>

namespace kr {

constexpr int32_t kBuiltinAdvance = 6;

extern const uint8_t kBuiltinFont[95 * 5];

}  // namespace kr

#pragma once
// Fire and lava palettes read from a PNG or an uncompressed BMP into a word table.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kr {

class Wak;

// Entry offset + c + columns * r becomes 0xFFRRGGBB for every picture pixel inside
// columns x rows; entries outside the picture keep their value. A missing or
// unreadable file is reported on standard output and changes nothing.
void load_fire_palette(const Wak& wak, std::vector<uint32_t>& table, std::string_view path, int columns, int rows,
                       size_t offset);

}  // namespace kr

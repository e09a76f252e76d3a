#pragma once
// A small greedy FastLZ level-1 encoder and the .plz file around it.
#include <cstdint>
#include <vector>

namespace kr {

std::vector<uint8_t> compress_fastlz1(const std::vector<uint8_t>& in);
// Header (format 1, width, height, 4 bytes per pixel, payload length, raw size) and payload.
std::vector<uint8_t> encode_plz(int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace kr

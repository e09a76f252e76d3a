#pragma once
// 8-bit truecolour PNG files from packed RGB pictures (rows top to bottom,
// bytes red, green, blue), with no image library.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_replace.h"

namespace kr {

void append_be32(std::vector<uint8_t>& out, uint32_t v);
uint32_t png_crc32(const uint8_t* data, size_t n, uint32_t crc = 0);
void write_png_chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data);

// The writers put the file in place whole or not at all (replace_file).
// Compressed (Sub filter, fixed-code deflate); for clip frames and sheets.
FileWrite write_png_rgb(const std::string& path, const uint8_t* rgb, int width, int height);
// Uncompressed (stored deflate blocks); for the final picture of a run.
FileWrite write_screenshot_png(const std::string& path, const uint8_t* rgb, int width, int height);

}  // namespace kr

#pragma once
// The biome-map loader for map pictures that a Lua script paints; the engine
// installs it with set_biome_map_image_loader, bound to the archive and the
// world seed.
#include <cstdint>
#include <string>

#include "data/image.h"

namespace kr {

class Wak;

// Runs the script and turns its 0xAARRGGBB words into bytes R, G, B, A. On
// failure prints "biome map <path>: <error>" on standard error and returns
// false, leaving `out` as it was.
bool run_biome_map_script(const Wak& archive, int32_t world_seed, const std::string& path, Image& out);

}  // namespace kr

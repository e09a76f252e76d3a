#pragma once
// The two process-wide image loaders that start-up installs before the mods
// run: image files for the scripts' BiomeMapLoadImage functions, and the
// biome-map pictures that a Lua script paints.
#include <cstdint>

namespace kr {

class Wak;

// The archive must outlive every later use of either loader.
void install_image_loaders(const Wak& archive, int32_t world_seed);

}  // namespace kr

/*
 * Installs two loaders that read from the archive: one copies out an image's size and pixels, the
 * other runs a biome-map script with the seed given here.
 */
#include "core/glue/image_loader_hooks.h"

#include "data/image.h"
#include "lua/api_biome_map.h"
#include "world/biome_map.h"
#include "world/biome_map_script.h"

namespace kr {

void install_image_loaders(const Wak& archive, int32_t world_seed) {
    set_image_pixel_loader([&archive](const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels) {
        Image image = load_image_argb(archive, path);
        // An image without a positive size counts as a failure, and the caller's outputs stay
        // unchanged.
        if (image.width <= 0 || image.height <= 0) return false;
        width = image.width;
        height = image.height;
        pixels = std::move(image.pixels);
        return true;
    });
    set_biome_map_image_loader([&archive, world_seed](const std::string& path, Image& out) {
        return run_biome_map_script(archive, world_seed, path, out);
    });
}

}  // namespace kr

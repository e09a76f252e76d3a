// The .plz reader of pixel scenes: the input is a whole .plz file.
#include <cstdint>
#include <exception>

#include "fuzz/fuzz_scratch.h"
#include "world/scene_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const auto wak = kr::fuzz::archive_with("data/biome_impl/fuzz_scene.plz", data, size);
        kr::Image image;
        kr::load_scene_image(*wak, "data/biome_impl/fuzz_scene.plz", image);
    } catch (const std::exception&) {
    }
    return 0;
}

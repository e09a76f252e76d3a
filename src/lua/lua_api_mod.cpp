// The mod family's binding table; its bodies live beside the state they serve.
#include "lua/api_biome_map.h"
#include "lua/lua_api_tables.h"

namespace kr {

std::span<const ApiBinding> mod_api() {
    static constexpr ApiBinding kBindings[] = {
        {"BiomeMapSetSize", api_BiomeMapSetSize},
        {"BiomeMapSetPixel", api_BiomeMapSetPixel},
        {"BiomeMapGetPixel", api_BiomeMapGetPixel},
        {"BiomeMapConvertPixelFromUintToInt", api_BiomeMapConvertPixelFromUintToInt},
        {"BiomeMapLoadImage", api_BiomeMapLoadImage},
        {"BiomeMapLoadImageCropped", api_BiomeMapLoadImageCropped},
    };
    return kBindings;
}

}  // namespace kr

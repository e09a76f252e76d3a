/*
 * Packs the sky pictures into one word array that starts with a header. Each picture is read from
 * the archive, decoded and appended, and its header entry gets its start, width and height. A
 * single failure discards the whole atlas.
 */
#include "sky/sky_atlas.h"

#include "data/bmp_reader.h"
#include "data/image.h"
#include "data/wak.h"
#include "sky/sky_layout.h"

namespace kr {

// The position here is the picture's index in the header, and it also selects the decoder, so the
// order must match sky_layout.h.
const std::array<std::string_view, kSkyPictureCount> kSkyPicturePaths = {
    "data/weather_gfx/parallax_colors.bmp",
    "data/weather_gfx/parallax_background.png",
    "data/weather_gfx/parallax_sunset_line.png",
    "data/weather_gfx/parallax_clounds_01.png",
    "data/weather_gfx/parallax_clounds_02.png",
    "data/weather_gfx/parallax_mountains_layer_01.png",
    "data/weather_gfx/parallax_mountains_layer_02.png",
    "data/weather_gfx/parallax_mountains_02.png",
    "data/weather_gfx/storm_clouds_01.png",
    "data/weather_gfx/storm_clouds_02.png",
    "data/weather_gfx/storm_clouds_03.png",
    "data/shaders/noise_perlin.png",
};

namespace {

bool decode_picture(uint32_t index, const std::vector<uint8_t>& bytes, Image& out) {
    if (index == kSkyColours) return decode_bmp(bytes, out);
    return decode_png(bytes.data(), bytes.size(), out);
}

}  // namespace

SkyAtlas load_sky_textures(const Wak& wak) {
    SkyAtlas atlas(kSkyHeaderWords, 0);
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < kSkyPictureCount; ++i) {
        Image picture;
        if (!wak.read(kSkyPicturePaths[i], bytes) || !decode_picture(i, bytes, picture)) return {};
        const uint32_t at = kSkyPictureWord + 3 * i;
        // Taken before the pixels are appended, so it is the word index of the picture's first
        // pixel.
        atlas[at] = uint32_t(atlas.size());
        atlas[at + 1] = uint32_t(picture.width);
        atlas[at + 2] = uint32_t(picture.height);
        atlas.reserve(atlas.size() + picture.pixels.size());
        for (uint32_t rgba : picture.pixels) atlas.push_back(rgba_to_argb(rgba));
    }
    // Set only after every picture is in.
    atlas[kSkyLoadedWord] = 1;
    return atlas;
}

}  // namespace kr

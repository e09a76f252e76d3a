#pragma once
// The sky buffer (binding 44): the sky atlas's header and pixels, and the
// words the render writes into it every frame. kernels/include/sky_layout.glsl
// mirrors these numbers for the kernels.
#include <cstdint>

namespace kr {

// Header words.
inline constexpr uint32_t kSkyDayFractionWord = 0;  // words 0..3: day fraction, tick / 60, 1, render flags
inline constexpr uint32_t kSkyLoadedWord = 2;       // 1 once the atlas is loaded
inline constexpr uint32_t kSkyFlagsWord = 3;        // the render flags
inline constexpr uint32_t kSkyPictureWord = 4;      // picture i: first pixel word, width, height at 4 + 3i
inline constexpr uint32_t kSkyWeatherWord = 48;     // the twelve weather floats, words 48..59
inline constexpr uint32_t kSkyBlockWord = 60;       // word index of the 200-word per-frame block
inline constexpr uint32_t kSkyFogWord = 61;         // weather fog amount
inline constexpr uint32_t kSkyLowHealthWord = 62;   // low-health pulse
inline constexpr uint32_t kSkyModeWord = 63;        // 1: castprobe mode
inline constexpr uint32_t kSkyHeaderWords = 1088;   // the first pixel of picture 0

inline constexpr uint32_t kSkyPictureCount = 12;
// What the engine puts in place of an atlas that did not load: a header of
// empty pictures and 16 more words.
inline constexpr uint32_t kSkyEmptyAtlasWords = 1104;
inline constexpr uint32_t kSkyBlockWords = 200;
// The per-frame block: the grid origin, then the exposure of 11 rows of 18 blocks.
inline constexpr int kSkyGridColumns = 18;
inline constexpr int kSkyGridRows = 11;

// The pictures, in atlas order.
enum SkyPicture : uint32_t {
    kSkyColours = 0,  // colour table: day across, sky height down
    kSkyBackground = 1,
    kSkySunsetLine = 2,
    kSkyClouds1 = 3,
    kSkyClouds2 = 4,
    kSkyMountains1 = 5,  // the nearest mountains
    kSkyMountains2 = 6,
    kSkyMountainsFar = 7,
    kSkyStorm1 = 8,
    kSkyStorm2 = 9,
    kSkyStorm3 = 10,
    kSkyNoise = 11,
};

}  // namespace kr

#ifndef KR_SKY_LAYOUT_GLSL
#define KR_SKY_LAYOUT_GLSL
// The sky buffer's words (binding 44); sky/sky_layout.h is the host's copy.
const uint kSkyDayFractionWord = 0u;  // words 0..3: day fraction, tick / 60, 1, render flags
const uint kSkyLoadedWord = 2u;
const uint kSkyFlagsWord = 3u;
const uint kSkyPictureWord = 4u;  // picture i: first pixel word, width, height at 4 + 3i
const uint kSkyWeatherWord = 48u;  // the twelve weather floats, words 48..59
const uint kSkyBlockWord = 60u;    // word index of the 200-word per-frame block
const uint kSkyFogWord = 61u;
const uint kSkyLowHealthWord = 62u;
const uint kSkyModeWord = 63u;
const uint kSkyHeaderWords = 1088u;
const uint kSkyPictureCount = 12u;
const uint kSkyEmptyAtlasWords = 1104u;
const uint kSkyBlockWords = 200u;
// The per-frame block: the grid origin, then the exposure of 11 rows of 18 blocks.
const int kSkyGridColumns = 18;
const int kSkyGridRows = 11;

// The pictures, in atlas order.
const uint kSkyColours = 0u;
const uint kSkyBackground = 1u;
const uint kSkySunsetLine = 2u;
const uint kSkyClouds1 = 3u;
const uint kSkyClouds2 = 4u;
const uint kSkyMountains1 = 5u;
const uint kSkyMountains2 = 6u;
const uint kSkyMountainsFar = 7u;
const uint kSkyStorm1 = 8u;
const uint kSkyStorm2 = 9u;
const uint kSkyStorm3 = 10u;
const uint kSkyNoise = 11u;
#endif

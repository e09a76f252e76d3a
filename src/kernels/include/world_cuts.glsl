#ifndef KR_WORLD_CUTS_GLSL
#define KR_WORLD_CUTS_GLSL
// Vertical world cuts (binding 55): a 4-word header (count; the two static
// materials; the arena corners), then records of 12 words; gpu/world_cuts.h
// holds the same layout for the host.
const uint kCutsHeaderWords = 4u;
const uint kCutRecordWords = 12u;
const uint kCutsCount = 0u;
const uint kCutsMaterials = 1u;      // templebrick_static << 16 | rock_static
const uint kCutsArenaCorner0 = 2u;   // y << 16 | x & 0xffff
const uint kCutsArenaCorner1 = 3u;
// Int lanes of a record.
const uint kCutX = 0u;
const uint kCutRowBegin = 1u;
const uint kCutRowEnd = 2u;
const uint kCutRadius = 3u;
const uint kCutEdge = 4u;
const uint kCutXLow = 5u;
const uint kCutYLow = 6u;
const uint kCutXHigh = 7u;
const uint kCutYHigh = 8u;
const uint kCutSeed = 9u;
#endif

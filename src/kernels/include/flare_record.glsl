#ifndef KR_FLARE_RECORD_GLSL
#define KR_FLARE_RECORD_GLSL
// The flare ring at the start of fxState's fxFlares words: 256 records of 12
// words (gpu/flare_record.h holds the host's copy): 0, 1 world position,
// 2 radius, 3 intensity (floats), 4 sprite (-1 for a flare), 5 age in frames,
// 6 lifetime in frames, 7 colour 0x00RRGGBB, 8-11 zero. After them the 256
// sprite particles the host rewrites every frame (SpriteParticleRecord):
// 0, 1 world position, 4 effect-animation record, 5 age in frames,
// 8 rotation, 9 scale y, 10 scale x (negative: behind the world),
// 11 colour 0xAARRGGBB.
const uint kFlareRingRecords = 256u;
const uint kFlareRecordWords = 12u;
const int kFlareSprite = -1;
const uint kFlareWordRadius = 2u;
const uint kFlareWordIntensity = 3u;
const uint kFlareWordSprite = 4u;
const uint kFlareWordAge = 5u;
const uint kFlareWordLifetime = 6u;
const uint kFlareWordColour = 7u;
const uint kSpriteParticleRecords = 256u;
const uint kSpriteWordRotation = 8u;
const uint kSpriteWordScaleY = 9u;
const uint kSpriteWordScaleX = 10u;
const uint kSpriteWordColour = 11u;
#endif

#ifndef KR_HAND_POOL_GLSL
#define KR_HAND_POOL_GLSL
// The HandPool: the engine core's pictures of held things, in the word pool
// fxTex (binding 34) from word kFxPoolEngineBase on; word numbers below count
// from there. gpu/hand_pool.h holds the same numbers for the host.
//   0       arm present (1) or not
//   1       fxTex word index of the arm texels
//   2, 3    arm width, height (int)
//   4, 5    arm root offset from the player's record position (float)
//   6, 7    arm pivot on the arm picture (float)
//   8, 9    hand point on the arm picture (float)
//   48      cape present (1) or not
//   49, 50  cape origin offset from the player's record position (float)
//   64      the cape's 32 x 32 texels
//   32640   NPC hand records in use (0..10), then record i at 32641 + 12 i:
//           NPC GPU slot + 1, fxTex word index of its picture, width, height
//           (float), grip x (int), grip y, facing x 4, box middle y, aim x,
//           aim y (float)
// Texels are 0xAARRGGBB, row by row.
const uint kHandArmPresent = 0u;
const uint kHandArmTexels = 1u;
const uint kHandArmSize = 2u;
const uint kHandArmRoot = 4u;
const uint kHandArmPivot = 6u;
const uint kHandArmHand = 8u;
const uint kHandCapePresent = 48u;
const uint kHandCapeOrigin = 49u;
const uint kHandCapeTexels = 64u;
const uint kHandCapeSide = 32u;
const uint kHandNpcCount = 32640u;
const uint kHandNpcRecords = 32641u;
const uint kHandNpcWords = 12u;
const uint kHandNpcMax = 10u;
#endif

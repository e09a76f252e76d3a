#ifndef KR_FAR_MAP_GLSL
#define KR_FAR_MAP_GLSL
// Word numbers of the far-block map (binding 62) and the slot layout of
// farCells (binding 61); gpu/far_map.h holds the same numbers for the host.
const uint kFarBlockCells = 64u;
const uint kFarSlots = 512u;
const uint kFarMapSide = 48u;
const uint kFarNewMax = 64u;
const uint kFarMapOriginX = 0u;
const uint kFarMapOriginY = 1u;
const uint kFarMapWidth = 2u;
const uint kFarMapHeight = 3u;
const uint kFarMapBlocks = 4u;
const uint kFarMapInFlight = 2308u;
const uint kFarMapNewCount = 2820u;
const uint kFarMapNewRecords = 2824u;
const uint kFarMapWords = 3080u;
const uint kFarBlockWords = kFarBlockCells * kFarBlockCells;
#endif

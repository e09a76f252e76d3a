#ifndef KR_REGION_TABLE_GLSL
#define KR_REGION_TABLE_GLSL
// The region word table (binding 43, `tileMap`): a header, 16-word records
// of the region's areas, the cell-to-area and cell-to-block tables over the
// biome map, the biome blocks and the areas' chunk lists and rules.
// world/region_table.cpp writes it.
const uint kRegionAreaCount = 0u;
const uint kRegionCellAreas = 1u;   // start of the cell-to-area table
const uint kRegionMapW = 2u;
const uint kRegionMapH = 3u;
const uint kRegionCellBlocks = 4u;  // start of the cell-to-block table
const uint kRegionSeed = 5u;
const uint kRegionSeedOffset = 6u;  // float bits
const uint kRegionHeaderWords = 8u;
const uint kRegionAreaWords = 16u;

// Words of an area record.
const uint kAreaOriginX = 0u;
const uint kAreaOriginY = 1u;
const uint kAreaTerrainW = 2u;
const uint kAreaTerrainH = 3u;
const uint kAreaDensity = 4u;    // offset in areaPool0, float bits
const uint kAreaMaterials = 5u;  // offset in areaPool1, material index + 1
const uint kAreaSceneX = 6u;
const uint kAreaSceneY = 7u;
const uint kAreaSceneW = 8u;
const uint kAreaSceneH = 9u;
const uint kAreaChunks = 10u;    // start of the chunk list
const uint kAreaRules = 14u;     // start of the rules
const uint kAreaRuleCount = 15u;

// Words of a biome block.
const uint kBlockFlags = 0u;
const uint kBlockCave = 18u;      // offset of the cave grid in areaPool0, or -1
const uint kBlockCaveSize = 19u;  // height << 16 | width
const uint kBlockRules = 21u;
const uint kBlockRuleCount = 22u;
const uint kBlockNoWangTemplate = 1u;

const uint kNoWord = 0xFFFFFFFFu;
const int kTileCells = 512;
const int kBiomeMapOriginX = 35;
const int kBiomeMapOriginY = 14;

// True when the table holds a region with a biome map whose header agrees
// with itself and fits the buffer; a buffer that was never written (or only
// zeroed) holds none, and nothing is generated from it.
bool region_has_map()
{
    uint n = tileMap[kRegionAreaCount], w = tileMap[kRegionMapW], h = tileMap[kRegionMapH];
    if (w == 0u || h == 0u || w > 4096u || h > 4096u || n > 65536u)
        return false;
    uint a = kRegionHeaderWords + kRegionAreaWords * n;
    return tileMap[kRegionCellAreas] == a && tileMap[kRegionCellBlocks] == a + w * h &&
           uint(tileMap.length()) >= a + 2u * w * h;
}

float region_float(uint w) { return uintBitsToFloat(tileMap[w]); }

// The biome-map cell of a world cell, and whether the table has a map at all.
ivec2 biome_cell(int x, int y)
{
    return ivec2((x >> 9) + kBiomeMapOriginX, (y >> 9) + kBiomeMapOriginY);
}

// Start of the block of map cell c, or kNoWord: columns wrap around the map,
// rows are held to it.
uint region_block(ivec2 c)
{
    int w = int(tileMap[kRegionMapW]), h = int(tileMap[kRegionMapH]);
    if (w <= 0 || h <= 0)
        return kNoWord;
    int cy = clamp(c.y, 0, h - 1);
    int cx = c.x % w;
    if (cx < 0)
        cx += w;
    return tileMap[tileMap[kRegionCellBlocks] + uint(cy * w + cx)];
}

// Start of the record of the non-border area that holds map cell c, or kNoWord.
uint region_area(ivec2 c)
{
    int w = int(tileMap[kRegionMapW]), h = int(tileMap[kRegionMapH]);
    if (c.x < 0 || c.y < 0 || c.x >= w || c.y >= h)
        return kNoWord;
    uint m = tileMap[tileMap[kRegionCellAreas] + uint(c.y * w + c.x)];
    return m == 0u ? kNoWord : kRegionHeaderWords + (m - 1u) * kRegionAreaWords;
}
#endif

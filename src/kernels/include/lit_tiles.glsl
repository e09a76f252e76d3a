#ifndef KR_LIT_TILES_GLSL
#define KR_LIT_TILES_GLSL
// The tiles the point lights may reach, listed by the render recording in
// work59 (gpu/lit_tiles.h): word 0 their number, one bit per tile of 8 x 8
// window cells from word kLitTileMaskWord, then an entry per listed tile: its
// number and four words of a bit per light that may reach it. Needs
// common.glsl and work59.glsl.
const uint kLitTileSize = 8u;
const uint kLitTilesAcross = kGridW / kLitTileSize;
const uint kLitTileCount = kLitTilesAcross * (kGridH / kLitTileSize);
const uint kLitTileMaskWord = 4u;
const uint kLitTileListWord = kLitTileMaskWord + kLitTileCount / 32u;
const uint kLitTileEntryWords = 5u;

bool tile_lit(ivec2 cell)
{
    uint t = uint(cell.y) / kLitTileSize * kLitTilesAcross + uint(cell.x) / kLitTileSize;
    return (work59[kLitTileMaskWord + t / 32u] & (1u << (t % 32u))) != 0u;
}
#endif

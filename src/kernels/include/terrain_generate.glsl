#ifndef KR_TERRAIN_GENERATE_GLSL
#define KR_TERRAIN_GENERATE_GLSL
// The generated world's cell at any world position, from the region table
// and the area pools: a pixel scene's material where a placed scene chunk
// names one, else the area's wang terrain (biomes with a wang template and
// planes), else the biome's topology density turned into a material by its
// rules. Cells of map cells outside the region's areas fall back to the
// topology of their biome block; a table without a biome map generates air
// (material 0). world/generated_cell.cpp is the host's form of this.
#include "cell_state.glsl"
#include "region_table.glsl"
#include "terrain_rules.glsl"
#include "terrain_topology.glsl"
#include "terrain_wang.glsl"

const uint kSceneChunkSide = 64u;
const uint kSceneCodeTerrain = 0xE000u;

// The material a placed scene chunk names at (x, y), or -1.
int scene_material(uint a, int x, int y)
{
    int lx = x - int(tileMap[a + kAreaSceneX]);
    int ly = y - int(tileMap[a + kAreaSceneY]);
    int w = int(tileMap[a + kAreaSceneW]), h = int(tileMap[a + kAreaSceneH]);
    if (lx < 0 || ly < 0 || lx >= w || ly >= h)
        return -1;
    int across = (w + 63) / 64;
    uint chunk = tileMap[tileMap[a + kAreaChunks] + uint((ly >> 6) * across + (lx >> 6))];
    if (chunk == kNoWord)
        return -1;
    uint code = areaPool3[chunk + uint(ly & 63) * kSceneChunkSide + uint(lx & 63)];
    return code != 0u && code < kSceneCodeTerrain ? int(code) - 1 : -1;
}

int generated_material(int x, int y)
{
    if (!region_has_map())
        return 0;
    ivec2 c = biome_cell(x, y);
    uint b = region_block(c);
    uint a = region_area(c);
    if (a != kNoWord) {
        int s = scene_material(a, x, y);
        if (s >= 0)
            return s;
        bool wang = tileMap[a + kAreaTerrainW] > 0u && tileMap[a + kAreaTerrainH] > 0u &&
                    (b == kNoWord || (tileMap[b + kBlockFlags] & kBlockNoWangTemplate) == 0u);
        if (wang)
            return wang_material(a, x, y);
        if (b == kNoWord)
            return 0;
        return rules_material(tileMap[a + kAreaRules], tileMap[a + kAreaRuleCount], topology_density(b, c, x, y), x,
                              y);
    }
    if (b == kNoWord)
        return 0;
    return rules_material(tileMap[b + kBlockRules], tileMap[b + kBlockRuleCount], topology_density(b, c, x, y), x, y);
}

// The cell word of a freshly generated cell: its material and a shade that
// depends on the position alone.
uint generated_cell(int x, int y)
{
    uint m = uint(max(generated_material(x, y), 0));
    uint shade = cell_hash(uvec2(x, y), 0, 0, int(tileMap[kRegionSeed])) & 0xFFu;
    return cell_make(m, shade);
}

// Window cell i shows a freshly generated cell: its word, empty ext words
// and layers.
void store_window_cell(uint i, uint word)
{
    cells[i] = word;
    cellsExt[i] = uvec2(0u);
    cellLayerA[i] = 0u;
    cellLayerB[i] = 0u;
}
#endif

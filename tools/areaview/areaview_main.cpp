// Builds the area of one biome-map cell and draws it at one pixel per world
// cell: the wang terrain's solid cells in their material's colour (unnamed
// ones by the biome's material rules), scene codes over them (light grey where
// they keep the generated terrain), spawns as red dots.
// Usage: areaview <data.wak> <seed> <cx> <cy> <out.png>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <vector>

#include "data/material_table.h"
#include "data/wak.h"
#include "matgfx/png_encoder.h"
#include "wakpack/wak_writer.h"
#include "world/area_build.h"
#include "world/biome_map.h"
#include "world/material_rules.h"
#include "world/wang_terrain.h"

namespace {

// Grey stands in for an index outside the table, negative ones included, and for a material whose
// wang colour is 0.
uint32_t material_colour(const kr::MaterialTable& materials, int index) {
    if (index < 0 || size_t(index) >= materials.size()) return 0xff808080u;
    const uint32_t c = materials.materials[size_t(index)].wang_color;
    // Forces full alpha, since the colour may come without it.
    return c ? 0xff000000u | c : 0xff808080u;
}

}  // namespace

// Exits with 2 for a wrong argument count, 1 for an exception and 0 once the picture is written.
int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: areaview <data.wak> <seed> <cx> <cy> <out.png>\n");
        return 2;
    }
    try {
        const kr::Wak wak{std::filesystem::path(argv[1])};
        std::vector<uint8_t> doc;
        if (!wak.read("data/materials.xml", doc)) throw std::runtime_error("no data/materials.xml");
        kr::MaterialTable materials;
        materials.load(std::string_view(reinterpret_cast<const char*>(doc.data()), doc.size()));
        // atoi turns text that is not a number into 0, so a mistyped cell is not reported as such.
        const kr::AreaBuild a =
            kr::build_area(wak, materials, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
        const kr::BiomeMap map(wak, "data/biome/_biomes_all.xml");
        const kr::BiomeMaterialRules rules =
            kr::load_biome_material_rules(wak, map.biome_at(a.rect[0], a.rect[1])->biome_filename, materials, nullptr);
        kr::WangTerrain t;
        kr::build_wang_terrain(t, a.terrain, &materials, a.spawn_colours, a.origin_x, a.origin_y);
        // Held by pointer, so rules must live as long as t is sampled.
        t.rules = &rules;
        // Each terrain pixel covers 10 x 10 world cells, and the picture has one pixel per world
        // cell.
        const int w = a.terrain.width * 10, h = a.terrain.height * 10;
        // The picture starts 5 cells, half a terrain pixel, before the origin: an origin of 512
        // gives 507.
        const int x0 = int(a.origin_x) - 5, y0 = int(a.origin_y) - 5;
        // This dark fill remains wherever neither solid terrain nor a scene code paints.
        std::vector<uint32_t> px(size_t(w) * size_t(h), 0xff101018u);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int wx = x0 + x, wy = y0 + y;
                uint32_t& p = px[size_t(y) * w + x];
                const kr::WangSample s = t.sample(wx, wy);
                if (s.solid) p = material_colour(materials, s.material);
                // Position inside the scene rectangle; pixels outside it keep their terrain
                // colour.
                const int sx = wx - a.scene_x, sy = wy - a.scene_y;
                if (sx < 0 || sy < 0 || sx >= a.scene_w || sy >= a.scene_h) continue;
                const uint16_t code = a.scene_materials[size_t(sy) * a.scene_w + sx];
                // Must come before the material case, or these special codes would be taken as
                // material numbers. Code 0 matches neither branch and leaves the terrain pixel.
                if (code == kr::kSceneNoBiome || code >= kr::kSceneCellTerrain)
                    p = 0xffe0e0e0u;
                else if (code)
                    p = material_colour(materials, code - 1);
            }
        for (const kr::SpawnEntry& s : a.spawns) {
            // floor, not a plain cast, so that a spawn at -0.5 lands in cell -1 rather than 0.
            const int x = int(std::floor(s.x)) - x0, y = int(std::floor(s.y)) - y0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (x + dx >= 0 && y + dy >= 0 && x + dx < w && y + dy < h)
                        px[size_t(y + dy) * w + x + dx] = 0xffff2020u;
        }
        kr::write_bytes_file(argv[5], kr::encode_png_argb(uint32_t(w), uint32_t(h), px));
        std::printf("areaview: %s %dx%d cells, %zu spawns, %d scenes\n", a.name.c_str(), w, h, a.spawns.size(),
                    a.scene_count);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "areaview: %s\n", e.what());
        return 1;
    }
    return 0;
}

/*
 * Builds one area in a single pass, from a map cell to a filled AreaBuild. The terrain picture and
 * the spawn colours come first, then the origin and bounds that place them in the world. Tile
 * scripts of the rectangle and its surroundings are gathered next, and their records are handed on
 * in cell order as spawns or scenes through one SceneContext, which the splicing, compositing and
 * outside steps then work on. A missing biome or unreadable template ends the build with an
 * exception, whereas a failed spawn script or background just leaves its part empty.
 */
#include "world/area_build.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "data/material_table.h"
#include "data/wak.h"
#include "entities/lua_api_families.h"
#include "lua/game_script_calls.h"
#include "lua/lua_host.h"
#include "lua/seed_state.h"
#include "world/biome_map.h"
#include "world/chunk_scripts.h"
#include "world/pixel_scenes.h"
#include "world/scene_image.h"
#include "world/wang_map.h"
#include "world/wang_terrain.h"
#include "world/world_switches.h"

namespace kr {

namespace {

using Clock = std::chrono::steady_clock;

// The time runs from the start passed in, which build_area keeps for all its steps, so the figures
// are cumulative and not per step.
void profile_line(const std::string& biome, const char* step, Clock::time_point start) {
    if (!world_switches().area_prof) return;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::fprintf(stderr, "  [%s] %s %.0f ms%c", biome.c_str(), step, ms, '\n');
}

// Gives a biome without a template one uniform colour. The "solid" switch wins over the air
// material's colour, and the initial value stays when there is no air. A negative size yields no
// pixels.
void fill_flat_terrain(const MaterialTable& materials, int w, int h, Image& out) {
    uint32_t rgb = 0x000042;
    if (world_switches().empty_fill == "solid")
        rgb = 0xFFFFFF;
    else if (const MaterialDef* air = materials.find("air"))
        rgb = air->wang_color & 0xFFFFFFu;
    out.width = w;
    out.height = h;
    out.pixels.assign(size_t(std::max(w, 0)) * size_t(std::max(h, 0)), argb_pixel(0xFF000000u | rgb));
}

// Running the biome's script fills the host's spawn function table, and its keys are the colours.
// Masking drops the top byte, so 0xFF80FF00 becomes 0x80FF00. No script, or one that fails, gives
// an empty set.
std::set<uint32_t> spawn_colours_of(const Wak& archive, const BiomeInfo& biome, int32_t seed) {
    std::set<uint32_t> colours;
    if (biome.lua_script.empty()) return colours;
    // The host keeps a pointer to this state, so it is declared first and destroyed last. Both are
    // local, which keeps areas built on other threads apart.
    SeedState seed_state;
    seed_state.world_seed = seed;
    LuaHost host(archive, &seed_state);
    bind_entity_families(host, LuaHostKind::AreaBuild);
    std::string error;
    if (!run_game_file(host, biome.lua_script, &error)) return colours;
    for (const auto& [colour, function] : host.spawn_functions) colours.insert(uint32_t(colour) & 0xFFFFFFu);
    return colours;
}

// The sizes stay 0 and the pixels empty when the path is empty or the picture cannot be read or
// decoded.
void read_background(const Wak& archive, const std::string& path, AreaBuild& out) {
    if (path.empty()) return;
    std::vector<uint8_t> bytes;
    Image img;
    if (!archive.read(path, bytes) || !decode_png(bytes.data(), bytes.size(), img)) return;
    out.background_w = img.width;
    out.background_h = img.height;
    out.background.reserve(img.pixels.size());
    for (uint32_t p : img.pixels) out.background.push_back(pixel_argb(p));
}

}  // namespace

AreaBuild build_area(const Wak& archive, const MaterialTable& materials, int32_t seed, int32_t cx, int32_t cy,
                     bool (*stop)()) {
    const BiomeMap map(archive, "data/biome/_biomes_all.xml");
    const BiomeInfo* biome = map.biome_at(cx, cy);
    const BiomeRect* rect = map.rect_at(cx, cy);
    if (!biome || !rect) throw std::runtime_error("no biome at that tile");
    const Clock::time_point start = Clock::now();

    Image tmpl;
    const bool has_template = !biome->wang_template_file.empty();
    if (has_template && !load_wang_template(archive, biome->wang_template_file, tmpl))
        throw std::runtime_error("cannot read wang template " + biome->wang_template_file);
    const WangMapRequest request = wang_request_for(*biome, *rect, uint32_t(seed));

    AreaBuild out;
    out.name = biome->name;
    out.rect[0] = rect->x0;
    out.rect[1] = rect->y0;
    out.rect[2] = rect->x1;
    out.rect[3] = rect->y1;
    // Terrain has three sources: a flat fill without a template, the template copied to size for a
    // static tile, or a layout generated from the template.
    if (!has_template)
        fill_flat_terrain(materials, request.width, request.height, out.terrain);
    else if (biome->static_tile)
        tmpl.clamped_copy(request.width, request.height, out.terrain);
    else
        wang_map_copy(request, tmpl, out.terrain);
    out.spawn_colours = spawn_colours_of(archive, *biome, seed);

    // Integer division snaps the tile's left edge down to a multiple of 10 before the shift: x0 =
    // 36 gives 18432, then 18430, then 510. Column 35 and row 14 start at world 0.
    out.origin_x = double((rect->x0 * 512) / 10 * 10 - 17920);
    out.origin_y = double((rect->y0 * 512) / 10 * 10 - 7168);
    SceneContext ctx{archive, materials, map, seed, out};
    // The box starts 5 units before the origin and spans 10 units per terrain pixel: origin 510
    // with 52 pixels runs from 505 to 1025.
    ctx.box_x0 = int32_t(out.origin_x) - 5;
    ctx.box_y0 = int32_t(out.origin_y) - 5;
    ctx.box_x1 = ctx.box_x0 + out.terrain.width * 10;
    ctx.box_y1 = ctx.box_y0 + out.terrain.height * 10;
    ctx.wang_colours = wang_colour_map(materials);
    if (const MaterialDef* air = materials.find("air")) ctx.air = air->index;

    // The rectangle and the ring around it: spawns and scenes of neighbouring
    // tiles may reach into this area.
    std::vector<std::pair<int32_t, int32_t>> cells;
    // Both ends of the rectangle are inclusive, so a one-tile area visits 3 x 3 = 9 cells, less
    // those without a biome.
    for (int32_t y = rect->y0 - 1; y <= rect->y1 + 1; ++y)
        for (int32_t x = rect->x0 - 1; x <= rect->x1 + 1; ++x)
            if (map.biome_at(x, y)) cells.emplace_back(x, y);
    const bool markers = !world_switches().no_scene_markers;
    // One slot per cell, so the loop below takes the results in cell order, whatever order they
    // were finished in.
    std::vector<std::shared_ptr<const TileScripts>> tiles(cells.size());
    gather_tile_scripts(cells.size(), [&](size_t i) {
        if (stop && stop()) return;
        tiles[i] = tile_scripts_of(archive, map, uint32_t(seed), cells[i].first, cells[i].second, markers).get();
    });
    for (size_t i = 0; i < cells.size(); ++i) {
        if (!tiles[i] || !tiles[i]->ran) continue;
        const ChunkSpawnResult& r = tiles[i]->result;
        // Such a tile gets a single "#tile_scripts" spawn at its centre, (256, 256) for cell (35,
        // 14), in place of its own entity records. Its scenes (kind 3) are still accepted below.
        if (r.touched_shared) {
            const double x = double((cells[i].first - 35) * 512 + 256), y = double((cells[i].second - 14) * 512 + 256);
            add_area_spawn(ctx, "#tile_scripts", x, y, {});
        }
        for (const SpawnRecord& record : r.spawn_records) {
            if (record.kind == 3)
                accept_recorded_scene(ctx, record);
            else if (!record.file.empty() && !r.touched_shared)
                add_area_spawn(ctx, record.file, record.x, record.y, record.components);
        }
    }
    // Once stop answers true some slots may be empty, so the partial area is thrown away here
    // instead of being returned.
    if (stop && stop()) throw AreaBuildStopped{};
    profile_line(out.name, "scripts", start);
    splice_listed_scenes(ctx);
    profile_line(out.name, "spliced", start);
    composite_scenes(ctx);
    profile_line(out.name, "composite", start);
    fill_outside(ctx);
    profile_line(out.name, "outside", start);
    read_background(archive, biome->background_image, out);
    return out;
}

}  // namespace kr

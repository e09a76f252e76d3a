/*
 * Collects pixel scenes and their entity spawns in a shared SceneContext, then paints the scenes
 * into one raster of material codes, colours and backgrounds. Scenes come from script records or
 * from the archive's scene list, whose marker pixels also run biome scripts. Both routes share
 * scene_keys and spawn_keys, so a scene or entity met twice at one place is taken once.
 * composite_scenes must run after the scenes are gathered, because it sizes and clears the raster
 * from them; fill_outside works on that finished raster.
 */
#include "world/pixel_scenes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "data/material_table.h"
#include "data/wak.h"
#include "data/xml.h"
#include "entities/lua_api_families.h"
#include "lua/api_registry.h"
#include "lua/game_script_calls.h"
#include "lua/lua_host.h"
#include "lua/seed_state.h"
#include "world/biome_map.h"
#include "world/scene_image.h"
#include "world/world_api_tables.h"
#include "world/world_switches.h"

namespace kr {

namespace {

// Flooring first sends -0.5 to -1; truncation alone would give 0 and shift positions left of or
// above the origin.
int32_t floor_i32(double v) { return trunc_to_i32(std::floor(v)); }

// The numbered refusals of recorded scenes, for finding a faulty scene by bisection.
bool refused_by_switches(int number) {
    // A switch that is not set refuses nothing, and a scene whose number equals the maximum still
    // passes.
    const WorldSwitches& switches = world_switches();
    if (switches.scene_only && *switches.scene_only != number) return true;
    if (switches.scene_max_id && number > *switches.scene_max_id) return true;
    return switches.scene_skip && *switches.scene_skip == number;
}

bool scene_log() { return world_switches().scene_log; }

// Marker hosts, one per biome script, made at first need.
class MarkerHosts {
public:
    // The seed is stored before a host exists, so a script sees it from its first line.
    explicit MarkerHosts(SceneContext& ctx) : ctx_(ctx) { seed_.world_seed = ctx.seed; }

    // Returns a host owned by this object, or null when the script fails. Only a host whose script
    // ran is stored, so a failing script is run again for the next marker that needs it.
    LuaHost* host_for(const std::string& script) {
        auto it = hosts_.find(script);
        if (it != hosts_.end()) return it->second.get();
        auto host = std::make_unique<LuaHost>(ctx_.archive, &seed_);
        // The functions must be bound before the script runs, since its top-level code may already
        // call them.
        bind_entity_families(*host, LuaHostKind::AreaBuild);
        std::string error;
        if (!run_game_file(*host, script, &error)) return nullptr;
        return hosts_.emplace(script, std::move(host)).first->second.get();
    }

private:
    SceneContext& ctx_;
    // Hosts are built with a pointer to this seed. Declared before hosts_, it is destroyed after
    // them.
    SeedState seed_;
    std::map<std::string, std::unique_ptr<LuaHost>> hosts_;
};

// Runs the spawn function for each marker pixel of the scene's material image that lies inside the
// box. The script is that of the biome under the pixel, so one scene crossing a border can use
// several scripts.
void scan_markers(SceneContext& ctx, MarkerHosts& hosts, const PlacedScene& scene) {
    const Image& m = scene.material;
    for (int row = 0; row < m.height; ++row)
        for (int col = 0; col < m.width; ++col) {
            const uint32_t p = m.pixels[size_t(row) * m.width + col];
            const uint32_t argb = pixel_argb(p);
            // Transparent, opaque black and opaque white pixels are not markers, and colours that
            // name a material are passed over next.
            if (pixel_alpha(p) == 0 || argb == 0xFF000000u || argb == 0xFFFFFFFFu) continue;
            if (ctx.wang_colours.count(pixel_rgb(p))) continue;
            // 64-bit sums keep a scene placed near the int32 limit from overflowing.
            const int64_t wx = int64_t(scene.x) + col, wy = int64_t(scene.y) + row;
            if (!ctx.in_box(wx, wy)) continue;
            const BiomeInfo* biome = biome_at_position(ctx.map, double(wx), double(wy));
            if (!biome || biome->lua_script.empty()) continue;
            LuaHost* host = hosts.host_for(biome->lua_script);
            if (!host) continue;
            // The key is the full colour with alpha, reinterpreted as signed: 0xFF000001 is looked
            // up as -16777215.
            auto fn = host->spawn_functions.find(int32_t(argb));
            if (fn == host->spawn_functions.end()) continue;
            // The host is reused between markers, so old records must go or they would be added
            // again for this one.
            host->spawns.clear();
            std::string error;
            call_game_global_numbers(*host, fn->second, {double(wx), double(wy), 1, 1, 0}, &error);
            if (scene_log())
                std::fprintf(stderr, "spliced scene marker %06x -> %s at (%d,%d) %s%c", pixel_rgb(p),
                             fn->second.c_str(), int(wx), int(wy), error.c_str(), '\n');
            // Records made before a script error are still taken, as the error is only logged.
            for (const SpawnRecord& r : host->spawns)
                if (r.kind != 3 && !r.file.empty()) add_area_spawn(ctx, r.file, r.x, r.y, r.components);
        }
}

// Searches the raw text instead of the parsed tree, in order of appearance. The 6 and 7 are the
// lengths of the opening and closing tags, and an unclosed tag ends the search. Only trailing
// whitespace is cut, so "a.xml " gives "a.xml".
std::vector<std::string> listed_files(const std::string& text) {
    std::vector<std::string> paths;
    size_t at = 0;
    for (;;) {
        const size_t open = text.find("<File>", at);
        if (open == std::string::npos) break;
        const size_t close = text.find("</File>", open + 6);
        if (close == std::string::npos) break;
        std::string path = text.substr(open + 6, close - open - 6);
        while (!path.empty() && std::isspace(static_cast<unsigned char>(path.back()))) path.pop_back();
        paths.push_back(path);
        at = close + 7;
    }
    return paths;
}

}  // namespace

void add_area_spawn(SceneContext& ctx, const std::string& file, double x, double y,
                    const std::vector<ComponentDef>& overrides) {
    // The key uses whole cells, so the same file at (10.2, 5.9) and (10.8, 5.1) is one spawn. The
    // first one wins and keeps its exact position and overrides. The key holds y before x, and
    // place_scene_entity must use the same order.
    if (!ctx.spawn_keys.emplace(floor_i32(y), floor_i32(x), file).second) return;
    ctx.out.spawns.push_back({file, x, y, overrides});
}

// Takes a scene recorded by a script. A background alone is enough, but when a material image is
// named it has to load; a missing colour or background image only leaves that layer empty.
void accept_recorded_scene(SceneContext& ctx, const SpawnRecord& record) {
    const std::string& material = record.file;
    const std::string& colours = record.file2;
    const std::string& background = record.file3;
    if (material.empty() && background.empty()) return;
    PlacedScene scene;
    scene.x = floor_i32(record.x);
    scene.y = floor_i32(record.y);
    if (material.empty()) {
        if (!load_scene_image(ctx.archive, background, scene.background)) return;
        // Without a material the background path takes its place in the key.
        if (!ctx.scene_keys.emplace(scene.y, scene.x, background).second) return;
        ctx.scenes.push_back(std::move(scene));
        return;
    }
    if (!load_scene_image(ctx.archive, material, scene.material)) return;
    if (!colours.empty() && !load_scene_image(ctx.archive, colours, scene.colours)) scene.colours = Image{};
    if (!background.empty() && !load_scene_image(ctx.archive, background, scene.background)) scene.background = Image{};
    // Only looks here; the key is added after the switches have had their say, so a refused scene
    // leaves no key behind.
    if (ctx.scene_keys.count({scene.y, scene.x, material})) return;
    const int number = int(ctx.scenes.size());
    if (refused_by_switches(number)) return;
    ctx.scene_keys.emplace(scene.y, scene.x, material);
    if (scene_log())
        std::fprintf(stderr, "scene %d %s @(%d,%d) %dx%d\n", number, material.c_str(), scene.x, scene.y,
                     scene.material.width, scene.material.height);
    ctx.scenes.push_back(std::move(scene));
}

// Returns true whenever the element names an entity, even if it lies outside the box or is a
// duplicate, so that the caller does not go on to treat it as an image.
bool place_scene_entity(SceneContext& ctx, const XmlElement& scene, int32_t x, int32_t y) {
    const std::string file = scene.attr("just_load_an_entity", "");
    if (file.empty()) return false;
    // The box is tested first, so an entity outside it leaves no key.
    if (ctx.in_box(x, y) && ctx.spawn_keys.emplace(y, x, file).second) {
        ctx.out.spawns.push_back({file, double(x), double(y), {}});
        if (scene_log()) std::fprintf(stderr, "scene entity %s @(%d,%d)%c", file.c_str(), x, y, '\n');
    }
    return true;
}

// Reads the scene list and the files it names, then takes the scenes that touch the box and runs
// their markers.
void splice_listed_scenes(SceneContext& ctx) {
    try {
        std::vector<uint8_t> bytes;
        if (!ctx.archive.read(pixel_scenes_list_path(), bytes)) return;
        const std::string text(bytes.begin(), bytes.end());
        std::vector<std::unique_ptr<XmlElement>> docs;
        docs.push_back(parse_xml(text));
        // Goes one level deep: File tags inside the named files are not followed.
        for (const std::string& path : listed_files(text)) {
            std::vector<uint8_t> more;
            if (!ctx.archive.read(path, more)) continue;
            // A named file that does not parse is dropped alone, whereas a broken main list ends
            // the whole function.
            try {
                docs.push_back(parse_xml(std::string_view(reinterpret_cast<const char*>(more.data()), more.size())));
            } catch (const std::exception&) {
            }
        }
        // Shared by all documents, so a biome script that loads is run once for the whole splice.
        MarkerHosts hosts(ctx);
        for (const auto& doc : docs) {
            const XmlElement* list = doc->child("mBufferedPixelScenes");
            if (!list) continue;
            for (const auto& e : list->children) {
                if (e->name != "PixelScene") continue;
                const std::string material = e->attr("material_filename", "");
                const int32_t px = std::atoi(e->attr("pos_x", "0").c_str());
                const int32_t py = std::atoi(e->attr("pos_y", "0").c_str());
                if (place_scene_entity(ctx, *e, px, py)) continue;
                PlacedScene scene;
                if (!load_scene_image(ctx.archive, material, scene.material)) continue;
                const int64_t right = int64_t(px) + scene.material.width, bottom = int64_t(py) + scene.material.height;
                // Overlap test with exclusive right and bottom edges. For a box from 0 to 512, a
                // scene at 500 touches it and one at 512 does not.
                if (!(px < ctx.box_x1 && py < ctx.box_y1 && ctx.box_x0 < right && ctx.box_y0 < bottom)) continue;
                const std::string colours = e->attr("colors_filename", ""), bg = e->attr("background_filename", "");
                if (!colours.empty() && !load_scene_image(ctx.archive, colours, scene.colours)) scene.colours = Image{};
                if (!bg.empty() && !load_scene_image(ctx.archive, bg, scene.background)) scene.background = Image{};
                scene.x = px;
                scene.y = py;
                // Also drops a scene that accept_recorded_scene has already taken at this
                // position.
                if (!ctx.scene_keys.emplace(py, px, material).second) continue;
                if (scene_log())
                    std::fprintf(stderr, "spliced scene %s @(%d,%d) %dx%d\n", material.c_str(), px, py,
                                 scene.material.width, scene.material.height);
                // Must come before the move below, which hands the image over to the context.
                scan_markers(ctx, hosts, scene);
                ctx.scenes.push_back(std::move(scene));
            }
        }
    } catch (const std::exception&) {
        // A broken list ends the spliced scenes; what was taken stays.
    }
}

// Paints the scenes in the order they were taken, later ones over earlier ones. The raster covers
// the scenes' bounding rectangle and is not clipped to the box.
void composite_scenes(SceneContext& ctx) {
    AreaBuild& out = ctx.out;
    if (ctx.scenes.empty()) {
        out.scene_x = ctx.box_x0;
        out.scene_y = ctx.box_y0;
        out.scene_w = out.scene_h = 0;
        return;
    }
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    for (const PlacedScene& s : ctx.scenes) {
        x0 = std::min<int64_t>(x0, s.x);
        y0 = std::min<int64_t>(y0, s.y);
        // The right edge is exclusive and uses the wider of the two images. Scenes at -10 with
        // width 20 and at 30 with width 5 give scene_x = -10 and scene_w = 45.
        x1 = std::max<int64_t>(x1, int64_t(s.x) + std::max(s.material.width, s.background.width));
        y1 = std::max<int64_t>(y1, int64_t(s.y) + std::max(s.material.height, s.background.height));
    }
    out.scene_x = int32_t(x0);
    out.scene_y = int32_t(y0);
    out.scene_w = int32_t(x1 - x0);
    out.scene_h = int32_t(y1 - y0);
    const size_t cells = size_t(out.scene_w) * size_t(out.scene_h);
    out.scene_materials.assign(cells, 0);
    out.scene_colours.assign(cells, 0);
    out.scene_backgrounds.assign(cells, 0);
    const bool black_air = world_switches().scene_black_air;
    // Remembers the answer for each biome cell, so the biome is looked up once per cell and not
    // once per black pixel.
    std::map<std::pair<int, int>, bool> black_air_cells;
    auto at = [&](const PlacedScene& s, int col, int row) {
        return size_t(s.y - out.scene_y + row) * out.scene_w + size_t(s.x - out.scene_x + col);
    };
    for (const PlacedScene& s : ctx.scenes) {
        // One rectangle per scene in paint order; a scene with only a background gets width and
        // height 0.
        out.scene_rects.push_back({s.x, s.y, s.material.width, s.material.height});
        for (int row = 0; row < s.background.height; ++row)
            for (int col = 0; col < s.background.width; ++col) {
                const uint32_t p = s.background.pixels[size_t(row) * s.background.width + col];
                if (pixel_alpha(p)) out.scene_backgrounds[at(s, col, row)] = pixel_argb(p);
            }
        // White takes the terrain of the biome cell at the scene's own position.
        int ccx = 0, ccy = 0;
        ctx.map.cell_of(s.x, s.y, ccx, ccy);
        uint16_t white = kSceneNoBiome;
        if (ccx >= 0 && ccy >= 0 && ccx < ctx.map.image.width && ccy < ctx.map.image.height &&
            ctx.map.biome_at(ccx, ccy))
            white = uint16_t(kSceneCellTerrain + ccy * ctx.map.image.width + ccx);
        bool wrote = false;
        for (int row = 0; row < s.material.height; ++row)
            for (int col = 0; col < s.material.width; ++col) {
                const uint32_t p = s.material.pixels[size_t(row) * s.material.width + col];
                if (!pixel_alpha(p)) continue;
                const uint32_t c = pixel_rgb(p);
                // Zero means nothing to paint, so material codes are stored one higher: material 0
                // becomes code 1.
                uint16_t code = 0;
                auto m = ctx.wang_colours.find(c);
                // The colour table is asked first, so an entry for white or black there overrides
                // the special cases below.
                if (m != ctx.wang_colours.end()) {
                    code = uint16_t(m->second + 1);
                } else if (c == 0xFFFFFFu) {
                    code = white;
                } else if (black_air && c == 0 && ctx.air >= 0) {
                    const int bx = biome_cell_x(double(s.x) + col), by = biome_cell_y(double(s.y) + row);
                    auto known = black_air_cells.find({bx, by});
                    if (known == black_air_cells.end()) {
                        // Black becomes air only in a wang-tile biome that has no template file.
                        const BiomeInfo* b = ctx.map.biome_at(bx, by);
                        known = black_air_cells
                                    .emplace(std::pair{bx, by}, b && b->topology_type == "BIOME_WANG_TILE" &&
                                                                    b->wang_template_file.empty())
                                    .first;
                    }
                    if (known->second) code = uint16_t(ctx.air + 1);
                }
                // Colours without a meaning here, such as markers, leave whatever an earlier scene
                // painted.
                if (!code) continue;
                const size_t i = at(s, col, row);
                out.scene_materials[i] = code;
                wrote = true;
                // The colour image may be smaller than the material image; cells beyond it get no
                // colour from this scene.
                if (col < s.colours.width && row < s.colours.height) {
                    const uint32_t cp = s.colours.pixels[size_t(row) * s.colours.width + col];
                    if (pixel_alpha(cp)) out.scene_colours[i] = pixel_argb(cp);
                }
            }
        // Counts only scenes that painted at least one material cell, so a scene with only a
        // background is not included.
        if (wrote) ++out.scene_count;
    }
}

// Puts air into raster cells that no scene painted and that lie outside the box, where the biome
// has neither a template nor material rules.
void fill_outside(SceneContext& ctx) {
    AreaBuild& out = ctx.out;
    if (ctx.air < 0) return;  // without air there is nothing to fill with
    // Cached by biome colour, so each biome's file is read at most once in a pass.
    std::map<uint32_t, bool> air_biomes;
    for (int row = 0; row < out.scene_h; ++row)
        for (int col = 0; col < out.scene_w; ++col) {
            uint16_t& code = out.scene_materials[size_t(row) * out.scene_w + col];
            const int64_t wx = int64_t(out.scene_x) + col, wy = int64_t(out.scene_y) + row;
            if (code != 0 || ctx.in_box(wx, wy)) continue;
            const BiomeInfo* b = biome_at_position(ctx.map, double(wx), double(wy));
            if (!b || !b->wang_template_file.empty()) continue;
            auto known = air_biomes.find(b->color);
            if (known == air_biomes.end()) {
                std::vector<uint8_t> bytes;
                // A plain text search decides, without parsing. A file that cannot be read counts
                // as having no rules, so its cells become air.
                const bool has_rules =
                    ctx.archive.read(b->biome_filename, bytes) &&
                    std::string(bytes.begin(), bytes.end()).find("<MaterialComponent") != std::string::npos;
                known = air_biomes.emplace(b->color, !has_rules).first;
            }
            if (known->second) code = uint16_t(ctx.air + 1);
        }
}

}  // namespace kr

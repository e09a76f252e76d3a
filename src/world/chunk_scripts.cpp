/*
 * Runs the spawn scripts of one biome-map cell in a short-lived Lua host and gathers what they
 * asked for. Control passes from the biome lookup to the wang picture, then to the biome script
 * and its init, and then to one spawn call per matching wang pixel. On request, a last pass does
 * the same for the pixels of recorded scene pictures. The passes share the host and its growing
 * spawn list, and both look up functions by colour after the script has run, so this order must
 * stay.
 */
#include "world/chunk_scripts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/wak.h"
#include "entities/lua_api_families.h"
#include "lua/api_registry.h"
#include "lua/game_script_calls.h"
#include "lua/lua_host.h"
#include "lua/seed_state.h"
#include "world/biome_map.h"
#include "world/scene_image.h"
#include "world/wang_map.h"
#include "world/world_api_tables.h"
#include "world/world_switches.h"

namespace kr {

namespace {

// Tells a missing function from one that ran and failed by the error text alone, so optional
// functions depend on the wording of that message.
bool not_defined(const std::string& error) { return error.find("not defined") != std::string::npos; }

// One spawn-function call and its bookkeeping.
void call_spawn(LuaHost& host, ChunkSpawnResult& out, const std::string& function, const std::vector<double>& args,
                double report_x, double report_y) {
    std::string error;
    if (call_game_global_numbers(host, function, args, &error)) {
        ++out.spawn_calls[function];
        return;
    }
    // A colour may name a function that does not exist; such a call is neither counted nor listed
    // as failed.
    if (not_defined(error)) return;
    ++out.spawn_calls[function];
    out.failed_calls.push_back({function, report_x, report_y, error});
}

const std::string* spawn_function(const LuaHost& host, uint32_t argb) {
    // The keys are signed, so an opaque colour such as 0xFF112233 is looked up as -15654349.
    auto it = host.spawn_functions.find(int32_t(argb));
    return it == host.spawn_functions.end() ? nullptr : &it->second;
}

void copy_counts(const LuaHost& host, ChunkSpawnResult& out) {
    out.stub_calls.clear();
    for (const auto& [name, n] : host.stub_calls) out.stub_calls[name] = n;
}

// Wraps get_modifier_mappings so that its table gains one entry. The switch text is split at its
// first colon: "a:b" adds r['a'] = get_modifier('b'). It must run after the biome script, which
// may define the function, and before the modifier injection.
void run_forcemod(LuaHost& host) {
    const std::string& text = world_switches().force_mod;
    if (text.empty() || !host.has_function("get_modifier_mappings")) return;
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return;
    const std::string lua = "local _g = get_modifier_mappings; get_modifier_mappings = function() local r = _g(); r['" +
                            text.substr(0, colon) + "'] = get_modifier('" + text.substr(colon + 1) + "'); return r end";
    std::string error;
    run_game_string(host, lua, "forcemod", &error);
}

void scan_scene_markers(const Wak& archive, LuaHost& host, ChunkSpawnResult& out) {
    // A copy, because the calls below can append to host.spawns while this loop runs. Scenes
    // recorded by those calls are therefore not scanned in turn.
    const std::vector<SpawnRecord> records = host.spawns;
    for (const SpawnRecord& r : records) {
        if (r.kind != 3 || r.file.empty()) continue;
        Image picture;
        if (!load_scene_image(archive, r.file, picture)) continue;
        // The script gets coordinates from the floored origin, the failure report from the exact
        // one: with r.x = -10.5 and col = 3 they are -8 and -7.5.
        const double fx = std::floor(r.x), fy = std::floor(r.y);
        for (int row = 0; row < picture.height; ++row)
            for (int col = 0; col < picture.width; ++col) {
                const uint32_t p = picture.pixels[size_t(row) * picture.width + col];
                if (pixel_alpha(p) == 0) continue;
                const std::string* fn = spawn_function(host, pixel_argb(p));
                if (fn) call_spawn(host, out, *fn, {fx + col, fy + row, 1, 1, 0}, r.x + col, r.y + row);
            }
    }
}

}  // namespace

bool run_chunk_scripts(const Wak& archive, const BiomeMap& map, uint32_t seed, int32_t cx, int32_t cy,
                       ChunkSpawnResult& out, std::string* error, bool markers, bool generation_trial) {
    out = ChunkSpawnResult{};
    const BiomeInfo* biome = map.biome_at(cx, cy);
    const BiomeRect* rect = map.rect_at(cx, cy);
    if (!biome || !rect) {
        if (error) *error = "no biome at this chunk";
        return false;
    }
    out.biome = biome;
    out.rect[0] = rect->x0;
    out.rect[1] = rect->y0;
    out.rect[2] = rect->x1;
    out.rect[3] = rect->y1;

    std::shared_ptr<const Image> wang;
    if (biome->topology_type == "BIOME_WANG_TILE" && !biome->wang_template_file.empty()) {
        Image tmpl;
        if (!load_wang_template(archive, biome->wang_template_file, tmpl)) {
            if (error) *error = "cannot load wang template " + biome->wang_template_file;
            return false;
        }
        const WangMapRequest request = wang_request_for(*biome, *rect, seed);
        // A static tile takes the template itself, brought to the requested size; otherwise the
        // map comes from the cache. Both end in one shared pointer, which keeps the pixels alive
        // for the pass below.
        if (biome->static_tile) {
            auto copy = std::make_shared<Image>();
            tmpl.clamped_copy(request.width, request.height, *copy);
            wang = std::move(copy);
        } else {
            wang = wang_map_cached(request, tmpl);
        }
        out.image_w = wang->width;
        out.image_h = wang->height;
    }

    // No script and no wang pixels to call spawn functions for: a host would
    // run nothing, so none is made (most tiles of an open-air biome).
    if (biome->lua_script.empty() && !wang) return true;

    // Declared before the host, which holds a pointer to it, so that it is destroyed after the
    // host.
    SeedState seed_state;
    seed_state.world_seed = int32_t(seed);
    LuaHost host(archive, &seed_state);
    bind_entity_families(host, LuaHostKind::ChunkSpawn);
    host.run_state.local = generation_trial;
    host.biome_map_width = map.image.width;
    host.biome_map_height = map.image.height;
    // World row 0 is the top of cell row 14, and y1 is inclusive, hence 13. For y0 = 14 and y1 =
    // 16 the range is 0 to 1536, and y = 768 gives 0.5.
    const double top = double(rect->y0 - 14) * 512.0, bottom = double(rect->y1 - 13) * 512.0;
    host.vertical_position_in_biome = [top, bottom](double, double y) {
        return std::clamp((y - top) / (bottom - top), 0.0, 1.0);
    };

    if (!biome->lua_script.empty()) {
        std::string script_error;
        if (!run_game_file(host, biome->lua_script, &script_error)) {
            // The result still counts as a run, but init and both pixel passes are skipped and no
            // spawn records are copied.
            out.error = script_error;
            copy_counts(host, out);
            return true;
        }
        run_forcemod(host);
        if (host.has_function("biome_modifiers_inject_spawns")) {
            std::string inject_error;
            if (!call_game_function(host, "biome_modifiers_inject_spawns", {LVal::string(std::string(biome->name))},
                                    &inject_error) &&
                world_switches().mod_log)
                std::fprintf(stderr, "inject spawns %s: %s%c", biome->name.c_str(), inject_error.c_str(), '\n');
        }
        std::string init_error;
        // The arguments are the cell's world corner and size: cell (36, 13) gives 512, -512, 512,
        // 512. A missing init is no error, and a failing one does not stop the pixel passes.
        if (!call_game_global_numbers(host, "init", {double((cx - 35) * 512), double((cy - 14) * 512), 512, 512},
                                      &init_error) &&
            !not_defined(init_error))
            out.error = init_error;
    }

    if (wang && wang->width > 0 && wang->height > 0) {
        const int cols = wang_span(cx, cx + 1), rows = wang_span(cy, cy + 1);
        // The wang picture covers the whole biome rectangle, so the cell's own pixels start at its
        // offset from the rectangle's corner.
        const int col0 = wang_span(rect->x0, cx), row0 = wang_span(rect->y0, cy);
        for (int c = 0; c < cols; ++c)
            for (int r = 0; r < rows; ++r) {
                const int mx = col0 + c, my = row0 + r;
                if (mx < 0 || my < 0 || mx >= wang->width || my >= wang->height) continue;
                const uint32_t argb = pixel_argb(wang->pixels[size_t(my) * wang->width + mx]);
                if (argb == 0xFF000000u || argb == 0xFFFFFFFFu) continue;
                const std::string* fn = spawn_function(host, argb);
                if (!fn) continue;
                // Integer division drops the cell's corner to a multiple of ten before the shift.
                // For cx = 36 and c = 0, 18432 becomes 18430 and wx is 505; for cy = 14 and r = 0,
                // wy is -13.
                const double wx = double((cx * 512) / 10 * 10 - 17920 + 10 * c - 5);
                const double wy = double((cy * 512) / 10 * 10 - 7168 + 10 * r - 5);
                call_spawn(host, out, *fn, {wx, wy, 10, 10, 0}, wx, wy);
            }
    }
    // Comes after the wang pass so that scenes recorded by its calls are scanned too.
    if (markers) scan_scene_markers(archive, host, out);

    out.spawn_records = host.spawns;
    copy_counts(host, out);
    out.touched_shared = host.run_state.changed;
    return true;
}

}  // namespace kr

/*
 * Turns a biome's wang template into a finished map and keeps the result for later callers. A
 * request made from the biome and its rectangle is looked up by a text key; on a miss, the
 * generator lays out herringbone tiles and has WangAttempt test them, up to 100 times. One lock
 * covers the cache, the tileset list and the seed and height limit set for the random source, so
 * generation runs one map at a time through wang_map_cached().
 */
#include "world/wang_map.h"

#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "data/wak.h"
#include "lua/seed_state.h"
#include "world/biome_map.h"
#include "world/herringbone.h"
#include "world/wang_attempt.h"

namespace kr {

namespace {

std::mutex& wang_lock() {
    static std::mutex m;
    return m;
}

// Tilesets by key, built at first need and kept for the process.
HerringboneTileset* tileset_for(uint32_t key, const uint8_t* tmpl_rgba, int tw, int th) {
    static std::vector<std::pair<uint32_t, HerringboneTilesetPtr>> sets;
    for (const auto& [k, set] : sets)
        if (k == key) return set.get();
    std::vector<uint8_t> rgb(size_t(tw) * th * 3);
    for (size_t i = 0; i < size_t(tw) * th; ++i) std::memcpy(&rgb[i * 3], tmpl_rgba + i * 4, 3);
    if (sets.empty()) sets.reserve(16);
    sets.emplace_back(key, build_herringbone_tileset(std::move(rgb), tw, th));
    return sets.back().second.get();
}

}  // namespace

// Truncates each edge before subtracting, so that adjoining spans add up exactly. Cells 0 to 1
// give 51 pixels and cells 4 to 5 give 52, while 0 to 5 gives 256.
int wang_span(int a, int b) { return (b * 512) / 10 - (a * 512) / 10; }

WangMapRequest wang_request_for(const BiomeInfo& biome, const BiomeRect& rect, uint32_t seed) {
    WangMapRequest r;
    r.seed = seed;
    r.tileset_key = biome.color * 256 + 255;
    // The rectangle's last cell is inclusive, hence the + 1.
    r.width = wang_span(rect.x0, rect.x1 + 1);
    r.height = wang_span(rect.y0, rect.y1 + 1);
    const std::string& name = biome.name;
    r.entry_overlay = name == "coalmine" || name == "solid_wall_tower_1";
    r.marker_rects = r.entry_overlay || name == "excavationsite" || name == "solid_wall_tower_2";
    r.colour_groups = biome.colour_groups;
    r.cell_x = rect.x0;
    r.cell_y = rect.y0;
    return r;
}

bool load_wang_template(const Wak& archive, const std::string& path, Image& out) {
    std::vector<uint8_t> bytes;
    return archive.read(path, bytes) && decode_png(bytes.data(), bytes.size(), out);
}

WangOutcome generate_wang_map(const uint8_t* tmpl_rgba, int tmpl_w, int tmpl_h, uint8_t* out_rgba, int width,
                              int height, uint32_t tileset_key, bool entry_overlay, bool marker_rects,
                              const std::vector<int32_t>& colour_groups, int x_rel, int y_rel) {
    WangOutcome outcome;
    if (width <= 0 || height <= 0) return outcome;
    const size_t pixels = size_t(width) * height;
    if (!tmpl_rgba || tmpl_w <= 0 || tmpl_h <= 0) {
        // Without a template the map comes out all white with full alpha, and the outcome reports
        // no attempts.
        std::memset(out_rgba, 255, pixels * 4);
        return outcome;
    }
    HerringboneTileset* tiles = tileset_for(tileset_key, tmpl_rgba, tmpl_w, tmpl_h);
    double s = wang_rng_start(width);
    // Four extra rows are laid out at the top and cut off again before each attempt.
    std::vector<uint8_t> laid(size_t(width) * (size_t(height) + 4) * 3);
    std::vector<uint8_t> last;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // `s` advances once per attempt and seeds that attempt's own state, so retries differ
        // while the same seed and width repeat the same series.
        park_miller_next(s);
        double state = double(int32_t(s * 4.656612875e-10 * 2147483645.0));
        park_miller_next(state);
        layout_herringbone_map(*tiles, state, laid.data(), width, height + 4);
        WangAttempt a(std::vector<uint8_t>(laid.begin() + long(size_t(width) * 4 * 3), laid.end()), width, height,
                      entry_overlay, marker_rects, colour_groups, x_rel, y_rel);
        outcome.attempts = attempt + 1;
        outcome.accepted = a.check();
        if (outcome.accepted) a.finish();
        // Kept for rejected attempts too: after 100 failures the last map is returned with
        // check()'s edits but without finish()'s repairs.
        last = std::move(a.map());
        if (outcome.accepted) break;
    }
    for (size_t i = 0; i < pixels; ++i) {
        std::memcpy(out_rgba + i * 4, &last[i * 3], 3);
        out_rgba[i * 4 + 3] = 255;
    }
    return outcome;
}

bool WangMapRequest::generate(const Image& tmpl, Image& out, WangOutcome* outcome) const {
    // Must come before the generator call, which reads the seed and the height limit through the
    // module's functions.
    set_wang_module(seed, max_checked_height);
    out.width = width;
    out.height = height;
    out.pixels.assign(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), 0);
    // A single 0 means zero groups, the form apply_colour_groups() expects at the head of the
    // list.
    const std::vector<int32_t> groups = colour_groups.empty() ? std::vector<int32_t>{0} : colour_groups;
    const bool has_pixels = tmpl.width > 0 && tmpl.height > 0 && !tmpl.pixels.empty();
    // Cell positions are passed relative to cell (35, 14), the origin from which the entry column
    // is measured.
    const WangOutcome o =
        generate_wang_map(has_pixels ? reinterpret_cast<const uint8_t*>(tmpl.pixels.data()) : nullptr, tmpl.width,
                          tmpl.height, reinterpret_cast<uint8_t*>(out.pixels.data()), width, height, tileset_key,
                          entry_overlay, marker_rects, groups, cell_x - 35, cell_y - 14);
    if (outcome) *outcome = o;
    return true;
}

// The template enters by its size only; its pixels are represented by the tileset key, as in
// tileset_for().
std::string wang_map_key(const WangMapRequest& r, const Image& tmpl) {
    std::string key = std::to_string(r.seed) + "/" + std::to_string(r.tileset_key) + "/" + std::to_string(r.width) +
                      "x" + std::to_string(r.height) + "/" + (r.entry_overlay ? "1" : "0") +
                      (r.marker_rects ? "1" : "0") + "/" + std::to_string(r.cell_x) + "," + std::to_string(r.cell_y) +
                      "/" + std::to_string(r.max_checked_height) + "/" + std::to_string(tmpl.width) + "x" +
                      std::to_string(tmpl.height);
    for (int32_t v : r.colour_groups) key += "," + std::to_string(uint32_t(v));
    return key;
}

std::shared_ptr<const Image> wang_map_cached(const WangMapRequest& request, const Image& tmpl) {
    static std::map<std::string, std::shared_ptr<const Image>> cache;
    const std::string key = wang_map_key(request, tmpl);
    // Held during generation as well, so a second caller with the same key waits and then finds
    // the finished map. If generation throws, nothing is cached and the next call tries again.
    std::lock_guard<std::mutex> hold(wang_lock());
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    Image map;
    request.generate(tmpl, map);
    auto shared = std::make_shared<const Image>(std::move(map));
    cache.emplace(key, shared);
    return shared;
}

bool wang_map_copy(const WangMapRequest& request, const Image& tmpl, Image& out) {
    std::shared_ptr<const Image> map = wang_map_cached(request, tmpl);
    if (!map) return false;
    out = *map;
    return true;
}

}  // namespace kr

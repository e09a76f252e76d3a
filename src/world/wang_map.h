#pragma once
// Wang maps: one RGB pixel per 10 x 10 world cells over a biome's rectangle,
// laid out by the herringbone wang-tile library from the biome's template,
// then checked for a path from top to bottom and repaired. Maps are cached for
// the whole process by everything they were made from.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/image.h"

namespace kr {

// How generation went: the attempts made and whether the last one was accepted.
struct WangOutcome {
    int attempts = 0;
    bool accepted = false;
};

struct WangMapRequest {
    uint32_t seed = 0;
    uint32_t tileset_key = 0;  // biome colour * 256 + 255
    int32_t width = 0;
    int32_t height = 0;
    bool entry_overlay = false;
    bool marker_rects = false;
    // Group count, then per group: input colour, output count, output colours.
    std::vector<int32_t> colour_groups;
    int32_t cell_x = 0;
    int32_t cell_y = 0;
    int32_t max_checked_height = 205;  // taller maps are accepted without a path

    // Makes `out` from the template; always true. Throws when the library
    // refuses the template or the map size.
    bool generate(const Image& tmpl, Image& out, WangOutcome* outcome = nullptr) const;
};

// The number of wang pixels between biome-map cells a and b.
int wang_span(int a, int b);

// The cache key: every input of the map, in a fixed text form.
std::string wang_map_key(const WangMapRequest& request, const Image& tmpl);
std::shared_ptr<const Image> wang_map_cached(const WangMapRequest& request, const Image& tmpl);
// Copies the cached map into out; false (out untouched) when there is none.
bool wang_map_copy(const WangMapRequest& request, const Image& tmpl, Image& out);

struct BiomeInfo;
struct BiomeRect;
class Wak;
// The request for a biome's map over its rectangle, as the area builder and
// the chunk spawn scripts both make it.
WangMapRequest wang_request_for(const BiomeInfo& biome, const BiomeRect& rect, uint32_t seed);
// Reads and decodes a biome's wang template; false when either fails.
bool load_wang_template(const Wak& archive, const std::string& path, Image& out);

// The generator behind WangMapRequest::generate; the module's seed and height
// limit must have been set (under the cache lock) by the caller.
WangOutcome generate_wang_map(const uint8_t* tmpl_rgba, int tmpl_w, int tmpl_h, uint8_t* out_rgba, int width,
                              int height, uint32_t tileset_key, bool entry_overlay, bool marker_rects,
                              const std::vector<int32_t>& colour_groups, int x_rel, int y_rel);

// The wang random source, on the module's seed.
void set_wang_module(uint32_t seed, int32_t height_limit);
double wang_rng_start(int32_t salt);
int64_t wang_rng_next(double& state);

}  // namespace kr

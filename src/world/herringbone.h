#pragma once
// The herringbone wang-tile library behind the wang maps; callers hold the
// wang-map lock, since the library keeps its working grids in static memory.
#include <cstdint>
#include <memory>
#include <vector>

#include "data/image.h"

namespace kr {

struct HerringboneTileset;
// Frees the tiles the library allocated along with the set.
struct HerringboneTilesetFree {
    void operator()(HerringboneTileset* set) const;
};
using HerringboneTilesetPtr = std::unique_ptr<HerringboneTileset, HerringboneTilesetFree>;

// Throws "stbhw_build_tileset_from_image failed: ..." for a template the library refuses.
HerringboneTilesetPtr build_herringbone_tileset(std::vector<uint8_t> rgb, int w, int h);
// Lays out a w x h RGB map with random numbers drawn from `state`; throws
// "stbhw_generate_image failed: ..." when the library refuses (a map too large for its limits).
void layout_herringbone_map(HerringboneTileset& tiles, double& state, uint8_t* rgb, int w, int h);

// A fresh edge-colour template of the library with `colours` colours per edge:
// tile interiors white, the edge markup around them, alpha 255. Our tools and
// tests paint the interiors.
Image make_wang_template(int short_side, int colours);

}  // namespace kr

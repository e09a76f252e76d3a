// The sprite cache's material queries answered from the material table.
#include "data/material_table.h"
#include "spells/sprite_cache.h"

namespace kr {

namespace {

// The graphics colour, or the wang colour when the graphics colour is 0.
uint32_t shown_colour(const MaterialDef& m) { return m.graphics_color != 0 ? m.graphics_color : m.wang_color; }

}  // namespace

void install_material_queries(SpriteCache& cache, const MaterialTable& materials) {
    const MaterialTable* table = &materials;
    cache.material_colour = [table](const std::string& name) -> uint32_t {
        const MaterialDef* m = table->find(name);
        return m ? 0xFF000000u | shown_colour(*m) : 0u;
    };
    cache.material_glows = [table](const std::string& name) {
        const MaterialDef* m = table->find(name);
        return m && m->prop_float("gfx_glow", 0) > 0;
    };
    cache.material_alpha = [table](const std::string& name) {
        const MaterialDef* m = table->find(name);
        return m ? float(shown_colour(*m) >> 24) / 255.0f : 1.0f;
    };
}

}  // namespace kr

// Start-up step 26: the HUD's assets, the flasks' base pictures, the canvas over its storage at
// 1280 x 720, the brush palette's names and colours, the seed text and the scripts' GUI items.
#include <string>

#include "core/loop/engine_state.h"
#include "core/startup/material_lookup.h"
#include "core/startup/startup_steps.h"
#include "data/material_table.h"
#include "ui/script_gui.h"
#include "ui/ui_switches.h"

namespace kr {

void set_hud_world(HudState& h, const MaterialTable& table, const RequiredMaterials& r, uint32_t seed) {
    const int palette[8] = {r.sand, r.water, r.oil, r.lava, r.acid, r.rock_static, r.wood_static, r.fire};
    for (size_t i = 0; i < 8; ++i) {
        const MaterialDef& m = table.materials[size_t(palette[i])];
        h.brush_name_texts[i] = m.name;
        h.brush_names[i] = h.brush_name_texts[i].c_str();
        const uint32_t colour = m.graphics_color != 0 ? m.graphics_color : m.wang_color;
        h.brush_colours[i] = colour | 0xFF000000u;
    }
    h.world_text = "seed " + std::to_string(seed);
}

void start_hud(Engine& e) {
    HudState& h = e.hud;
    load_hud_assets(h.assets, *e.wak, ui_switches());
    h.images.wak = e.wak.get();
    load_potion_bases(h.item_images, *e.wak);
    h.storage.assign(kOverlayWords, 0);
    h.canvas = OverlayCanvas{};
    h.canvas.pixels = h.storage.data();
    set_hud_world(h, *e.materials.table, e.materials.brush_palette, e.options.world_seed);
    h.collect_gui_draw_items = collect_gui_draw_items;
}

}  // namespace kr

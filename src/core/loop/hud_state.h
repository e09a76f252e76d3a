#pragma once
// The HUD's run-long state: the overlay canvas over its pixel storage (the
// largest window's worth, allocated at start-up), the HUD's pictures and
// fonts, the UI and item picture caches, what the overlay upload last staged per tile,
// the entities' sprite particles, the scripts' GUI items, the seed text and
// the brush palette.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/hud/sprite_particles.h"
#include "ui/gui_draw_item.h"
#include "ui/held_items.h"
#include "ui/hud_assets.h"
#include "ui/item_images.h"
#include "ui/overlay_canvas.h"
#include "ui/overlay_staging.h"
#include "ui/player_cape.h"
#include "ui/ui_image.h"

namespace kr {

class MaterialTable;
struct RequiredMaterials;

struct HudState {
    std::vector<uint32_t> storage;  // kOverlayWords; the canvas's pixels
    OverlayCanvas canvas;
    HudAssets assets;
    UiImageCache images;  // ui_image's, over the archive
    ItemImageCaches item_images;  // the wands', cards' and flasks' pictures
    OverlayStaging staging;
    SpriteParticleState sprite_particles;
    HeldItemsState held;  // the HandPool's pictures, the arm, the player's hand lanes last sent
    CapeCloth cape;       // the player's cape
    CollectGuiDrawItems collect_gui_draw_items;  // the scripts' GUI objects' items, from start-up on
    std::string world_text;  // "seed <seed>"
    // The brush palette: the eight required materials' names and opaque colours.
    std::array<std::string, 8> brush_name_texts;
    std::array<const char*, 8> brush_names{};
    std::array<uint32_t, 8> brush_colours{};
};

// The brush palette's names and opaque colours (the graphics colour, else the
// wang colour) and the seed text, at start-up.
void set_hud_world(HudState& hud, const MaterialTable& table, const RequiredMaterials& palette, uint32_t seed);

}  // namespace kr

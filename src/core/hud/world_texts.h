#pragma once
// The frame's world-anchored texts as HUD texts: the scripts' debug marks, the
// F3 overlay's entity labels, the scripts' GUI items and the entities' text
// sprites (a shop item's price among them).
#include <vector>

#include "gpu/read_backs.h"
#include "ui/gui_draw_item.h"

namespace kr {

class EntityRuntime;
struct DebugMark;
struct HudFrame;
struct UiImageCache;
struct ViewState;

// Each mark at its screen point in its colour, at the view's whole scale (at
// least 1); the list is emptied.
void debug_mark_texts(std::vector<DebugMark>& marks, const ViewState& view, HudFrame& hud);

// With the F3 overlay on: each live, unparked creature or item slot's entity
// id (and name) centred 8 pixels above its feet, when the point is on screen.
void f3_labels(const ReadBacks& reads, const std::vector<int>& slot_entities, EntityRuntime* world,
               const ViewState& view, HudFrame& hud);

// The scripts' GUI items as HUD commands, in their order.
void gui_draw_commands(const CollectGuiDrawItems& collect, UiImageCache& images, HudFrame& hud);

// The text sprites of the alive, unparked entities near the view, in white at
// the view's whole scale; a shop item's "shop_cost" sprites show its price first.
void text_sprite_texts(EntityRuntime& world, const ViewState& view, HudFrame& hud);

}  // namespace kr

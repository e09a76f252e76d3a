#include "ui/draw_hud.h"

namespace kr {

void draw_hud(const HudFrame& frame, const UiAssets&, DrawList& list) {
    list.commands.clear();
    for (const PanelText& t : frame.plain_texts)
        list.commands.push_back(DrawText{t.x, t.y, t.text, t.colour, t.scale, false});
}

}  // namespace kr

#pragma once
// The records of the information panels and the open inventory: boxes,
// picture or card-slot lines and texts, placed in window pixels by whoever
// builds them and drawn by the HUD.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/panel_text.h"

namespace kr {

struct Image;

struct PanelBox {
    int32_t x = 0, y = 0, w = 0, h = 0;
    int32_t kind = 0;  // 2 the framed panel background, 3 the important-message frame
    bool highlighted = false;
};

struct PanelLine {
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool visible = true;
    int32_t action_type = -1;      // spell type 0..7 of the card in a slot, -1 none
    const Image* image = nullptr;  // not owned; null for an empty slot
    float fill = -1;               // a flask's fill fraction, -1 none
    bool hovered = false;
    bool outlined = false;
    bool locked = false;   // the inactive overlay
    bool dragged = false;  // dimmed
    bool slot = true;      // a card-slot background behind a fitted picture
    std::string text;      // at the top-left corner, e.g. the uses left
};

struct PanelRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

struct InfoPanel {
    bool dim_screen = false;
    int32_t dim_alpha = 120;
    std::vector<PanelBox> boxes;
    std::vector<PanelLine> lines;
    std::vector<PanelText> texts;
    std::vector<PanelRect> dim_rects;  // darkened over the panel, set by the engine
};

}  // namespace kr

#pragma once
// One thing a script's GUI draws, in GUI units, as the GUI objects collect
// it; the engine turns each into a HUD command.
#include <cstdint>
#include <string>

namespace kr {

enum GuiDrawKind : uint32_t { kGuiText = 0, kGuiImage = 1, kGuiNinePiece = 2 };

struct GuiDrawItem {
    uint32_t kind = kGuiText;
    double x = 0, y = 0;
    double w = 0, h = 0;  // kinds 1 and 2
    double scale = 1;     // text only
    double alpha = 1;
    double z = 0;  // larger lies further back
    double r = 1, g = 1, b = 1;
    std::string text;   // kind 0
    std::string image;  // archive path of kinds 1 and 2
};

}  // namespace kr

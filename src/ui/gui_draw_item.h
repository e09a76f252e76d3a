#pragma once
// One thing a script's GUI draws, in GUI units, as the GUI objects collect
// it; the engine turns each into a HUD command.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

struct HudGuiCommand;
struct UiImageCache;

// Every GUI object's items of the frame in drawing order (the scripts' GUI's
// collect_gui_draw_items, script_gui.h).
using CollectGuiDrawItems = std::function<void(std::vector<GuiDrawItem>& items)>;

// The HUD command of an item: the numbers as floats, the colour opaque with
// each channel trunc(clamp(c, 0, 1) x 255), and for a picture kind the
// picture of its path.
HudGuiCommand gui_command(const GuiDrawItem& item, UiImageCache& images);

}  // namespace kr

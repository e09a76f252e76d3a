#pragma once
// The wand maker's panel: its rows, spell grids and buttons laid out into an
// InfoPanel in window pixels, with the clickable rectangles whose actions a
// click runs. Built every frame while the panel is open.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "behaviours/wand_maker.h"
#include "ui/panel_records.h"

namespace kr {

class EntityRuntime;
class GunRuntime;
class PlayerInventory;
struct UiImageCache;

struct ClickableRect {
    PanelRect rect;
    std::function<void()> action;
};

// What the panel reads of the frame.
struct MakerPanelInput {
    int32_t s = 1;  // the HUD scale
    int32_t t = 1;  // the text scale
    int32_t mouse_x = -1, mouse_y = -1;
    bool shift = false;             // steps of ten
    bool clicked = false;           // a left press since the panel's last look
    bool spell_panel_open = false;  // the hint says where to click
};

// What the buttons act on; a null world makes the wand buttons do nothing.
struct MakerPanelServices {
    EntityRuntime* world = nullptr;
    PlayerInventory* inventory = nullptr;
    GunRuntime* gun = nullptr;  // the spells' pictures and types
    UiImageCache* images = nullptr;
    int held_wand = 0;                // the wand in the hand, 0 for none
    double spawn_x = 0, spawn_y = 0;  // where a new wand appears
};

class WandMakerPanel {
public:
    WandMakerPanel(WandMaker& maker, const MakerPanelInput& in, const MakerPanelServices& services);

    // Lays the whole panel out; on a click runs the first clickable rectangle that holds the mouse.
    void build();

    void stat_row(const std::string& label, const std::string& value, MakerStat stat);
    void deck_row(const std::string& label, std::vector<std::string>& list, MakerList target);
    // A text button at (x, y); its width.
    int32_t button(int32_t x, int32_t y, const std::string& text, std::function<void()> action, uint32_t colour);
    bool mouse_in_rect(int32_t x, int32_t y, int32_t w, int32_t h) const;

    InfoPanel panel;
    std::vector<ClickableRect> clickables;  // in the order added

private:
    void text(int32_t x, int32_t y, std::string s, uint32_t colour);
    void next_row() { y_ += row_; }

    WandMaker& maker_;
    MakerPanelInput in_;
    MakerPanelServices services_;
    int32_t x0_, y0_, row_, y_;
};

}  // namespace kr

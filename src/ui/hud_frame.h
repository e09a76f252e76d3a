#pragma once
// What the player sees over the world in one frame, as one plain record: the
// frame's logic fills it, draw_hud reads it and nothing else. It lives for one
// frame and owns none of the pictures it points at (the UI image caches and
// the HUD assets keep them). Positions are window pixels, (0, 0) top left;
// colours 0xAARRGGBB.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/panel_records.h"
#include "ui/panel_text.h"

namespace kr {

struct Image;

struct CreatureBar {
    int32_t x = 0, y = 0;  // centre top
    float hp = 0, max_hp = 0;
};

struct BossBar {
    float hp = 0, max_hp = 0;
};

struct FloatText {
    int32_t x = 0, y = 0;  // centre x, top y
    std::string text;
    uint32_t colour = 0xFFFFFFFFu;
    int32_t scale = 1;
    bool damage_font = false;
    bool shadow = true;
};

struct WandSlot {
    const Image* image = nullptr;
    std::string name;
    int32_t uses = -1;  // -1: none shown
};

struct ItemSlot {
    const Image* image = nullptr;
    float fill = 1;
    std::string name;
    bool hidden = false;  // the slot is empty
};

struct StatusIcon {
    const Image* image = nullptr;
    std::string title, description;
};

struct HeadIcon {
    const Image* image = nullptr;
    int32_t x = 0, y = 0;  // top left
    int32_t scale = 1;
};

struct TooltipLine {
    std::string text;
    uint32_t colour = 0xFFFFFFFFu;
    const Image* icon = nullptr;
    std::string value;  // right-aligned, may be empty
};

struct HudGuiCommand {
    uint32_t kind = 0;  // GuiDrawKind
    float x = 0, y = 0, w = 0, h = 0, scale = 1, alpha = 1;
    uint32_t colour = 0xFFFFFFFFu;  // 0xFF in the top byte
    std::string text;
    const Image* image = nullptr;
};

struct HudFrame {
    bool world_mode = false;  // a generated world; false: the sandbox scene
    bool has_player = false;
    bool paused = false;
    bool brush_mode = false;
    bool show_debug = false;
    bool show_help = false;
    float hp = 4, max_hp = 4;  // 25 hit points a unit
    float jetpack = 1;         // fuel 0..1
    double player_x = 0, player_y = 0;
    int32_t view_x = 0, view_y = 0;
    int32_t mouse_x = 0, mouse_y = 0;  // mouse_x -1: outside the window
    int32_t brush_choice = 0;
    int32_t brush_size = 6;
    const char* const* brush_names = nullptr;  // 8, or null
    const uint32_t* brush_colours = nullptr;   // 8, or null
    double fps = 0, gpu_ms = 0, frame_ms = 0;
    int32_t sim_speed = 1;
    bool show_perf = false;
    int32_t entity_count = 0;
    int32_t stored_tiles = 0;
    int32_t frame_number = 0;
    int32_t respawn_countdown = 0;
    std::vector<CreatureBar> creature_bars;
    std::vector<BossBar> boss_bars;
    int32_t blink_frame = 0;
    std::vector<HudGuiCommand> gui_commands;
    int32_t gui_scale = 2;
    std::vector<FloatText> float_texts;
    int32_t money = 0;
    std::vector<WandSlot> wand_slots;
    int32_t active_wand = -1;
    std::vector<ItemSlot> item_slots;
    int32_t active_slot = -1;  // 4..7, -1: a wand or nothing in hand
    std::vector<const Image*> spell_icons;
    std::vector<int32_t> spell_uses;  // -1 unlimited
    float mana = 0, max_mana = 0;
    float air = 1;
    bool on_fire = false;
    int32_t reload_frames = 0;
    int32_t fire_wait_frames = 0;
    std::vector<std::string> messages;
    std::string prompt;
    int32_t prompt_x = -1, prompt_y = 0;
    uint32_t prompt_colour = 0xFFFFFFFFu;
    std::string world_text;
    std::vector<StatusIcon> status_icons;
    std::vector<HeadIcon> head_icons;
    bool inventory_open = false;
    int32_t hovered_slot = -1;
    std::vector<PanelLine> inventory_lines;
    std::vector<PanelBox> inventory_boxes;
    bool tooltip_fixed = false;
    int32_t tooltip_width = 0;
    const Image* tooltip_image = nullptr;
    std::vector<PanelText> inventory_texts;
    bool dragging = false;
    const Image* drag_image = nullptr;
    int32_t drag_type = -1;
    int32_t drag_x = 0, drag_y = 0;
    std::vector<TooltipLine> tooltip_lines;
    int32_t tooltip_x = 0, tooltip_y = 0;
    std::vector<PanelText> plain_texts;  // world texts as screen texts; drawn without shadow
    std::vector<InfoPanel> panels;
};

// A polymorphed player holds nothing: no wand or item rows, no cards, no
// active wand or held item.
inline void clear_hand_rows(HudFrame& h) {
    h.wand_slots.clear();
    h.item_slots.clear();
    h.spell_icons.clear();
    h.spell_uses.clear();
    h.active_wand = -1;
    h.active_slot = -1;
}

}  // namespace kr

#pragma once
// The scripts' immediate-mode GUI objects: each holds a draw list, options,
// the next widget's colour and depth, a layout stack, open automatic boxes,
// the previous widget's rectangle and interaction, animation factors and the
// dragged slider. Objects live in one process-wide registry shared by every
// Lua host; handles come from one counter and are never given out twice.
// Main thread only. Positions and sizes are GUI units.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "ui/gui_draw_item.h"

struct lua_State;

namespace kr {

class LuaHost;

// The option numbers that change what a widget does; any other number is kept and does nothing.
namespace gui_option {
constexpr int32_t kNotInteractive = 2;
constexpr int32_t kAlignCentre = 16;
constexpr int32_t kIgnoreLayout = 27;
constexpr int32_t kAlignCentreToo = 28;
constexpr int32_t kHalfAlpha = 29;
}  // namespace gui_option

struct GuiLayout {
    bool horizontal = false;
    double x = 0, y = 0;
    double cursor_x = 0, cursor_y = 0;  // where the next widget's own (0, 0) lies
    double spacing_x = 2, spacing_y = 2;
    double max_w = 0;  // widest widget so far (vertical layouts)
    double max_h = 0;  // tallest widget so far (horizontal layouts)
    bool is_layer = false;
};

struct GuiAutoBox {
    double min_x = 1e9, min_y = 1e9;
    double max_x = -1e9, max_y = -1e9;
    int64_t first_item = 0;  // items the object held when the box opened
    double z = 0;            // the object's depth when the box opened
};

struct ScriptGui {
    std::vector<GuiDrawItem> items;
    std::set<int32_t> options;
    std::set<int32_t> next_options;  // for the next widget only
    bool next_color_set = false;
    double next_r = 1, next_g = 1, next_b = 1, next_a = 1;
    double z = 0;
    double next_z = 0;
    bool next_z_set = false;
    std::vector<int32_t> id_stack;      // read by nothing else
    std::vector<GuiLayout> layouts;     // last on top
    double offset_x = 0, offset_y = 0;  // the scroll container's, for widgets outside layouts
    std::vector<GuiAutoBox> auto_boxes;
    bool prev_clicked = false, prev_right_clicked = false, prev_hovered = false;
    double prev_x = 0, prev_y = 0, prev_w = 0, prev_h = 0;
    double alpha = 1;  // animation factors of the items added from now on
    double scale = 1;
    std::map<int32_t, double> anim_start;  // frame at which each animation id started
    int32_t drag_id = 0;                   // the dragged slider's id; 0: none

    bool has_option(int32_t n) const { return options.count(n) || next_options.count(n); }
    // The widget's own coordinates into GUI coordinates; advances the open layout.
    void place_widget(double& x, double& y, double w, double h);
    // Depth, the next widget's colour, option 29 and the animation factors, then appended.
    void push_draw_item(GuiDrawItem item);
    // Empties the draw list, layouts, ids, boxes and next-widget options; the offsets go back to 0.
    void start_frame();
};

struct ScriptGuiRegistry {
    std::map<int32_t, ScriptGui> objects;  // by handle
    int32_t next_handle = 1;
};

ScriptGuiRegistry& script_gui_registry();
// A fresh object under the next handle, which it returns.
int32_t create_script_gui();
// The object that Lua argument 1 names, or null.
ScriptGui* find_script_gui(lua_State* L);

// Whether the mouse of the host's entity world lies in the rectangle, left and
// top edges included; the mouse is at (-1, -1) without a world or hook.
bool gui_mouse_in_rect(LuaHost* host, double x, double y, double w, double h);
// The mouse of the host's entity world, or (-1, -1).
void gui_mouse_position(LuaHost* host, double& x, double& y);
// Whether the button is in the state the mode asks (0 held, 1 went down this frame); false without the hook.
bool gui_mouse_button(LuaHost* host, int button, int mode);
// Records the widget as the previous one with its hover and clicks, grows the
// open boxes and ends the next-widget settings.
void gui_finish_widget(LuaHost* host, ScriptGui& gui, double x, double y, double w, double h, bool interactive);
// GuiLayoutBeginHorizontal and GuiLayoutBeginVertical.
int gui_layout_begin(lua_State* L, bool horizontal);
// Frames since animation `id` started (restarted now when asked or unknown).
double gui_frames_since(LuaHost* host, ScriptGui& gui, int32_t id, bool restart);
// Every object's items, lower handles first, sorted stably with the larger z first.
void collect_gui_draw_items(std::vector<GuiDrawItem>& items);

}  // namespace kr

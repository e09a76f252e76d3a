/*
 * Holds the state behind the scripts' GUI calls and gathers what they draw. A widget finds its
 * object by handle, gets its position from place_widget, adds items through push_draw_item and
 * ends with gui_finish_widget. That last call must come last, since it clears the next-widget
 * settings the earlier two read. collect_gui_draw_items then merges the lists of all objects into
 * one.
 */
#include "ui/script_gui.h"

#include <algorithm>
#include <cmath>

#include <lua.hpp>

#include "entities/host_runtime.h"
#include "lua/api_args.h"

namespace kr {

void ScriptGui::place_widget(double& x, double& y, double w, double h) {
    if (!layouts.empty() && !layouts.back().is_layer && !has_option(gui_option::kIgnoreLayout)) {
        GuiLayout& l = layouts.back();
        // Kept because x and y are overwritten before the cursor advances. In a horizontal layout
        // with cursor 10 and spacing 2, a widget at own x 3 and width 20 lands at 13 and moves the
        // cursor to 35.
        const double own_x = x, own_y = y;
        x += l.cursor_x;
        y += l.cursor_y;
        if (l.horizontal) {
            l.cursor_x += own_x + w + l.spacing_x;
            l.max_h = std::max(l.max_h, h);
        } else {
            l.cursor_y += own_y + h + l.spacing_y;
            l.max_w = std::max(l.max_w, w);
        }
        return;
    }
    x += offset_x;
    y += offset_y;
}

// Colour is replaced but opacity multiplies: 0.8 with a next alpha of 0.5 and the half-alpha
// option gives 0.2 before the animation factor.
void ScriptGui::push_draw_item(GuiDrawItem item) {
    item.z = next_z_set ? next_z : z;
    if (next_color_set) {
        item.r = next_r;
        item.g = next_g;
        item.b = next_b;
        item.alpha *= next_a;
    }
    if (has_option(gui_option::kHalfAlpha)) item.alpha *= 0.5;
    item.alpha *= alpha;
    item.scale *= scale;
    items.push_back(std::move(item));
}

// Lasting options, animation starts and the dragged slider survive, as they must carry over
// between frames.
void ScriptGui::start_frame() {
    items.clear();
    layouts.clear();
    id_stack.clear();
    auto_boxes.clear();
    next_options.clear();
    offset_x = offset_y = 0;
}

ScriptGuiRegistry& script_gui_registry() {
    static ScriptGuiRegistry registry;
    return registry;
}

int32_t create_script_gui() {
    ScriptGuiRegistry& r = script_gui_registry();
    const int32_t handle = r.next_handle++;
    r.objects.insert_or_assign(handle, ScriptGui{});
    return handle;
}

ScriptGui* find_script_gui(lua_State* L) {
    const int32_t handle = lua_int_arg_or(L, 1, 0);
    auto& objects = script_gui_registry().objects;
    const auto it = objects.find(handle);
    return it == objects.end() ? nullptr : &it->second;
}

void gui_mouse_position(LuaHost* host, double& x, double& y) {
    // Set beforehand so that the values hold when no hook answers.
    x = y = -1;
    call_hook(host, &EntityHostHooks::mouse_screen_pos, x, y);
}

bool gui_mouse_button(LuaHost* host, int button, int mode) {
    return hook_answer_or(host, &EntityHostHooks::mouse_button_state, false, button, mode);
}

bool gui_mouse_in_rect(LuaHost* host, double x, double y, double w, double h) {
    double mx = 0, my = 0;
    gui_mouse_position(host, mx, my);
    return x <= mx && mx < x + w && y <= my && my < y + h;
}

void gui_finish_widget(LuaHost* host, ScriptGui& gui, double x, double y, double w, double h, bool interactive) {
    gui.prev_clicked = gui.prev_right_clicked = gui.prev_hovered = false;
    gui.prev_x = x;
    gui.prev_y = y;
    gui.prev_w = w;
    gui.prev_h = h;
    // Options are read here, before the clearing below ends those meant for this widget only.
    if (interactive && !gui.has_option(gui_option::kNotInteractive)) {
        gui.prev_hovered = gui_mouse_in_rect(host, x, y, w, h);
        gui.prev_clicked = gui.prev_hovered && gui_mouse_button(host, 1, 1);
        gui.prev_right_clicked = gui.prev_hovered && gui_mouse_button(host, 2, 1);
    }
    // Every open box grows, not just the innermost, so an outer box also encloses what nested ones
    // hold.
    for (GuiAutoBox& b : gui.auto_boxes) {
        b.min_x = std::min(b.min_x, x);
        b.min_y = std::min(b.min_y, y);
        b.max_x = std::max(b.max_x, x + w);
        b.max_y = std::max(b.max_y, y + h);
    }
    gui.next_options.clear();
    gui.next_color_set = false;
    gui.next_z_set = false;
}

int gui_layout_begin(lua_State* L, bool horizontal) {
    ScriptGui* gui = find_script_gui(L);
    if (!gui) return 0;
    GuiLayout l;
    l.horizontal = horizontal;
    l.x = lua_number_arg_or(L, 2, 0);
    l.y = lua_number_arg_or(L, 3, 0);
    l.spacing_x = lua_number_arg_or(L, 5, 2);
    l.spacing_y = lua_number_arg_or(L, 6, 2);
    // A nested layout starts at its parent's cursor: (10, 40) with arguments (5, 0) gives (15,
    // 40). The parent's cursor doesn't move here.
    if (!gui->layouts.empty()) {
        l.x += gui->layouts.back().cursor_x;
        l.y += gui->layouts.back().cursor_y;
    }
    l.cursor_x = l.x;
    l.cursor_y = l.y;
    gui->layouts.push_back(l);
    return 0;
}

double gui_frames_since(LuaHost* host, ScriptGui& gui, int32_t id, bool restart) {
    const double now = host && host->world ? double(host->world->frame_number()) : 0.0;
    auto it = gui.anim_start.find(id);
    // An unknown or restarted id is stored with the current frame, so the result is 0.
    if (restart || it == gui.anim_start.end()) it = gui.anim_start.insert_or_assign(id, now).first;
    return now - it->second;
}

void collect_gui_draw_items(std::vector<GuiDrawItem>& items) {
    // The items are sorted by pointer and copied once, into the strings the list already holds.
    std::vector<const GuiDrawItem*> order;
    for (const auto& [handle, gui] : script_gui_registry().objects)
        for (const GuiDrawItem& item : gui.items) order.push_back(&item);
    // A script's NaN depth sorts as 0, so the order stays a strict one.
    const auto depth = [](const GuiDrawItem* i) { return std::isnan(i->z) ? 0.0 : i->z; };
    // Items of equal depth keep their order: by handle, then as added.
    std::stable_sort(order.begin(), order.end(),
                     [&](const GuiDrawItem* a, const GuiDrawItem* b) { return depth(a) > depth(b); });
    items.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i) items[i] = *order[i];
}

}  // namespace kr

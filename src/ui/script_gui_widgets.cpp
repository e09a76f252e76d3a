/*
 * Implements the GUI functions that scripts call, each reading its arguments by position from the
 * Lua stack. A typical widget measures its content, has the object place it, pushes draw items and
 * finishes with the rectangle that hover, clicks and automatic boxes work from. Secondary parts
 * such as knobs and button captions are appended directly at a fixed depth, so the next widget's
 * colour and the animation factors don't touch them. Scroll containers and automatic boxes change
 * or use state shared by the widgets between their begin and end calls.
 */
#include "ui/script_gui_widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <lua.hpp>

#include "entities/host_runtime.h"
#include "lua/api_args.h"
#include "ui/script_gui.h"

namespace kr {

namespace {

// Without the text hook: 6 units a byte by 9.
constexpr double kPlainGlyphWidth = 6, kPlainGlyphHeight = 9;
// Side of the square assumed for a picture whose size no hook supplies.
constexpr double kNoPictureSize = 16;

GuiDrawItem text_item(double x, double y, double w, double h, std::string text) {
    GuiDrawItem item;
    item.kind = kGuiText;
    item.x = x;
    item.y = y;
    item.w = w;
    item.h = h;
    item.text = std::move(text);
    return item;
}

GuiDrawItem picture_item(uint32_t kind, double x, double y, double w, double h, std::string path) {
    GuiDrawItem item;
    item.kind = kind;
    item.x = x;
    item.y = y;
    item.w = w;
    item.h = h;
    item.image = std::move(path);
    return item;
}

// Appended straight onto the list at the depth given, skipping every step of push_draw_item.
void append_at(ScriptGui& gui, GuiDrawItem item, double z) {
    item.z = z;
    gui.items.push_back(std::move(item));
}

// A picture argument when it is a string (or a number), else the fallback.
std::string picture_arg_or(lua_State* L, int index, const char* fallback) {
    return lua_isstring(L, index) ? lua_string_arg_or(L, index, "") : std::string(fallback);
}

// Both results are pushed even for a null object, as two falses, so a script can always unpack
// left and right click.
int push_clicks(lua_State* L, const ScriptGui* gui) {
    lua_pushboolean(L, gui && gui->prev_clicked);
    lua_pushboolean(L, gui && gui->prev_right_clicked);
    return 2;
}

// The slider's value text: display factor x value to hundredths (halves away
// from zero) as "%g", put in place of the first "$0" of a format of at least
// two characters. The script's format is only searched, never used as one.
std::string slider_value_text(double value, double factor, const std::string& format) {
    // A value of 0.333 with factor 100 becomes 33.3, and the format "$0 %" turns it into "33.3 %".
    // A format without "$0" is ignored and the bare number is returned.
    const double n = std::round(factor * value * 100) / 100;
    char number[64];
    std::snprintf(number, sizeof number, "%g", n);
    const size_t at = format.size() >= 2 ? format.find("$0") : std::string::npos;
    if (at == std::string::npos) return number;
    std::string out = format;
    out.replace(at, 2, number);
    return out;
}

}  // namespace

// Falls back to the text itself when there is no host or the translation is empty.
std::string gui_translated(LuaHost* host, const std::string& text) {
    if (!host) return text;
    const std::string& t = host->translate(text);
    return t.empty() ? text : t;
}

void gui_text_size(LuaHost* host, const std::string& text, double scale, double& w, double& h) {
    if (EntityHostHooks* hooks = hooks_of(host); hooks && hooks->text_dimensions) {
        hooks->text_dimensions(text, scale, w, h);
        return;
    }
    // Counts bytes, not characters: "abcd" at scale 2 measures 48 by 18.
    w = double(text.size()) * kPlainGlyphWidth * scale;
    h = kPlainGlyphHeight * scale;
}

void gui_image_size(LuaHost* host, const std::string& path, double& w, double& h) {
    if (EntityHostHooks* hooks = hooks_of(host);
        hooks && hooks->image_dimensions && hooks->image_dimensions(path, w, h))
        return;
    // Also overwrites whatever a hook that answered false may have left in w and h.
    w = h = kNoPictureSize;
}

int api_GuiText(LuaHost* host, lua_State* L) {
    ScriptGui* gui = find_script_gui(L);
    if (!gui) return 0;
    double x = lua_number_arg_or(L, 2, 0), y = lua_number_arg_or(L, 3, 0);
    const std::string text = gui_translated(host, lua_string_arg_or(L, 4, ""));
    const double scale = lua_number_arg_or(L, 5, 1);
    double w = 0, h = 0;
    gui_text_size(host, text, scale, w, h);
    gui->place_widget(x, y, w, h);
    // Centring comes after placement, so the layout's cursor advances as for left-aligned text. A
    // 40 wide text placed at 100 is drawn from 80, and the rectangle recorded below is the shifted
    // one.
    if (gui->has_option(gui_option::kAlignCentre) || gui->has_option(gui_option::kAlignCentreToo)) x -= w / 2;
    GuiDrawItem item = text_item(x, y, w, h, text);
    item.scale = scale;
    gui->push_draw_item(std::move(item));
    gui_finish_widget(host, *gui, x, y, w, h, false);
    return 0;
}

int api_GuiTextCentered(LuaHost* host, lua_State* L) {
    ScriptGui* gui = find_script_gui(L);
    if (!gui) return 0;
    double x = lua_number_arg_or(L, 2, 0), y = lua_number_arg_or(L, 3, 0);
    const std::string text = gui_translated(host, lua_string_arg_or(L, 4, ""));
    double w = 0, h = 0;
    gui_text_size(host, text, 1, w, h);
    // Here the shift comes before placement and so counts in a horizontal layout's advance: x 0,
    // width 40 and spacing 2 move the cursor by -20 + 40 + 2 = 22.
    x -= w / 2;
    gui->place_widget(x, y, w, h);
    gui->push_draw_item(text_item(x, y, w, h, text));
    gui_finish_widget(host, *gui, x, y, w, h, false);
    return 0;
}

int api_GuiImage(LuaHost* host, lua_State* L) {
    ScriptGui* gui = find_script_gui(L);
    if (!gui) return 0;
    double x = lua_number_arg_or(L, 3, 0), y = lua_number_arg_or(L, 4, 0);
    const std::string path = lua_string_arg_or(L, 5, "");
    const double alpha = lua_number_arg_or(L, 6, 1);
    const double sx = lua_number_arg_or(L, 7, 1);
    const double given_sy = lua_number_arg_or(L, 8, 0);
    // A vertical scale that is missing or 0 follows the horizontal one, so a 16 x 16 picture with
    // only sx = 2 given becomes 32 x 32.
    const double sy = given_sy != 0 ? given_sy : sx;
    double iw = 0, ih = 0;
    gui_image_size(host, path, iw, ih);
    const double w = sx * iw, h = sy * ih;
    gui->place_widget(x, y, w, h);
    GuiDrawItem item = picture_item(kGuiImage, x, y, w, h, path);
    // The item carries only the horizontal scale; a different vertical one shows in h alone.
    item.scale = sx;
    item.alpha = alpha;
    gui->push_draw_item(std::move(item));
    gui_finish_widget(host, *gui, x, y, w, h, true);
    return 0;
}

int api_GuiImageNinePiece(LuaHost* host, lua_State* L) {
    ScriptGui* gui = find_script_gui(L);
    if (!gui) return 0;
    double x = lua_number_arg_or(L, 3, 0), y = lua_number_arg_or(L, 4, 0);
    const double w = lua_number_arg_or(L, 5, 0), h = lua_number_arg_or(L, 6, 0);
    gui->place_widget(x, y, w, h);
    // Needed before the item is built, because the picture depends on it. This test doesn't
    // consult the not-interactive option, so the hover picture appears even when clicks are off.
    const bool hovered = gui_mouse_in_rect(host, x, y, w, h);
    const std::string path =
        hovered && lua_isstring(L, 9) ? lua_string_arg_or(L, 9, "") : picture_arg_or(L, 8, kGuiFramePicture);
    GuiDrawItem item = picture_item(kGuiNinePiece, x, y, w, h, path);
    item.alpha = lua_number_arg_or(L, 7, 1);
    gui->push_draw_item(std::move(item));
    gui_finish_widget(host, *gui, x, y, w, h, true);
    return 0;
}

int api_GuiButton(LuaHost* host, lua_State* L) {
    ScriptGui* gui = find_script_gui(L);
    if (!gui) return push_clicks(L, nullptr);
    double x = lua_number_arg_or(L, 3, 0), y = lua_number_arg_or(L, 4, 0);
    // The brackets are part of the measured label, so they belong to the clickable area too.
    const std::string label = "[" + gui_translated(host, lua_string_arg_or(L, 5, "")) + "]";
    double w = 0, h = 0;
    gui_text_size(host, label, 1, w, h);
    gui->place_widget(x, y, w, h);
    GuiDrawItem item = text_item(x, y, w, h, label);
    // Hovering lowers the blue to 0.6 as feedback, unless the script chose a colour for this
    // widget.
    if (gui_mouse_in_rect(host, x, y, w, h) && !gui->next_color_set) item.b = 0.6;
    gui->push_draw_item(std::move(item));
    gui_finish_widget(host, *gui, x, y, w, h, true);
    return push_clicks(L, gui);
}

int api_GuiImageButton(LuaHost* host, lua_State* L) {
    ScriptGui* gui = find_script_gui(L);
    if (!gui) return push_clicks(L, nullptr);
    double x = lua_number_arg_or(L, 3, 0), y = lua_number_arg_or(L, 4, 0);
    const std::string text = lua_string_arg_or(L, 5, "");
    const std::string path = lua_string_arg_or(L, 6, "");
    double iw = 0, ih = 0, tw = 0, th = 0;
    gui_image_size(host, path, iw, ih);
    if (!text.empty()) gui_text_size(host, text, 1, tw, th);
    // One rectangle covers picture and caption: a 16 x 16 picture with a 30 x 9 caption makes 48 x
    // 16, including the gap of 2. Without a caption the gap goes as well.
    const double W = iw + (tw > 0 ? tw + 2 : 0), H = std::max(th, ih);
    gui->place_widget(x, y, W, H);
    gui->push_draw_item(picture_item(kGuiImage, x, y, iw, ih, path));
    if (!text.empty()) append_at(*gui, text_item(x + iw + 2, y, tw, th, text), 0);
    gui_finish_widget(host, *gui, x, y, W, H, true);
    return push_clicks(L, gui);
}

int api_GuiBeginScrollContainer(LuaHost* host, lua_State* L) {
    ScriptGui* gui = find_script_gui(L);
    if (!gui) return 0;
    const double x = lua_number_arg_or(L, 3, 0), y = lua_number_arg_or(L, 4, 0);
    const double w = lua_number_arg_or(L, 5, 0), h = lua_number_arg_or(L, 6, 0);
    const double mx = lua_number_arg_or(L, 8, 2), my = lua_number_arg_or(L, 9, 2);
    // Drawn larger than the container by the margins: x 10 and width 100 with margin 2 give a
    // frame from 8, 104 wide. The position is used as given, without place_widget.
    gui->push_draw_item(picture_item(kGuiNinePiece, x - mx, y - my, w + 2 * mx, h + 2 * my, kGuiFramePicture));
    // Replaces the offset instead of adding to it, so containers don't nest; ending one returns to
    // 0 and not to an outer container's offset.
    gui->offset_x = x;
    gui->offset_y = y;
    gui_finish_widget(host, *gui, x, y, w, h, true);
    return 0;
}

int api_GuiEndScrollContainer(LuaHost*, lua_State* L) {
    if (ScriptGui* gui = find_script_gui(L)) gui->offset_x = gui->offset_y = 0;
    return 0;
}

int api_GuiEndAutoBoxNinePiece(LuaHost*, lua_State* L) {
    ScriptGui* gui = find_script_gui(L);
    if (!gui || gui->auto_boxes.empty()) return 0;
    const GuiAutoBox box = gui->auto_boxes.back();
    gui->auto_boxes.pop_back();
    // Still the initial extremes, so no widget finished inside the box and no frame is added.
    if (box.min_x > box.max_x) return 0;
    const double margin = lua_number_arg_or(L, 2, 5);
    // Arguments 3 and 4 are minimum sizes. Content from 10 to 50 with margin 5 needs 40 + 10 = 50,
    // starting at 5.
    const double w = std::max(lua_number_arg_or(L, 3, 0), box.max_x - box.min_x + 2 * margin);
    const double h = std::max(lua_number_arg_or(L, 4, 0), box.max_y - box.min_y + 2 * margin);
    GuiDrawItem frame = picture_item(kGuiNinePiece, box.min_x - margin, box.min_y - margin, w, h,
                                     picture_arg_or(L, 7, kGuiFramePicture));
    // Larger depths sort first, so the frame comes ahead of content added at the box's own depth.
    frame.z = box.z + 1;
    // Inserting where the box began also puts the frame before its content among equal depths. The
    // clamp keeps the index inside the list.
    const size_t at = std::min(gui->items.size(), size_t(std::max<int64_t>(0, box.first_item)));
    gui->items.insert(gui->items.begin() + std::ptrdiff_t(at), std::move(frame));
    return 0;
}

int api_GuiSlider(LuaHost* host, lua_State* L) {
    double value = lua_number_arg_or(L, 6, 0);
    ScriptGui* gui = find_script_gui(L);
    // An unknown object hands the value back unchanged, so a script that stores the result loses
    // nothing.
    if (!gui) {
        lua_pushnumber(L, value);
        return 1;
    }
    const int32_t id = lua_int_arg_or(L, 2, 0);
    double x = lua_number_arg_or(L, 3, 0), y = lua_number_arg_or(L, 4, 0);
    const std::string label = lua_string_arg_or(L, 5, "");
    const double lo = lua_number_arg_or(L, 7, 0), hi = lua_number_arg_or(L, 8, 0);
    const double default_value = lua_number_arg_or(L, 9, 0);
    const double factor = lua_number_arg_or(L, 10, 1);
    const std::string format = lua_string_arg_or(L, 11, "");
    const double width = lua_number_arg_or(L, 12, 100);

    double lw = 0, lh = kPlainGlyphHeight;
    if (!label.empty()) gui_text_size(host, label, 1, lw, lh);
    // The extra 30 units reserve room for the value text to the right of the track.
    gui->place_widget(x, y, width + lw + 30, lh);
    if (!label.empty()) gui->push_draw_item(text_item(x, y, lw, lh, label));
    const double tx = x + lw + (lw > 0 ? 4 : 0);

    double mx = 0, my = 0;
    gui_mouse_position(host, mx, my);
    const bool over = tx <= mx && mx <= tx + width && y <= my && my < y + lh;
    // A drag starts only with a press on the track but goes on when the mouse leaves it, since the
    // code below checks the id and not the position. The button being up ends it, whichever slider
    // of the object notices first.
    if (over && gui_mouse_button(host, 1, 1)) gui->drag_id = id;
    if (!gui_mouse_button(host, 1, 0)) gui->drag_id = 0;
    // Id 0 stands for no drag, so a slider of id 0 never follows the mouse.
    if (id != 0 && gui->drag_id == id && hi > lo) {
        double t = (mx - tx) / width;
        // A zero width can give 0 / 0, which counts as the left end. Otherwise, with the track at
        // 50, width 100 and the mouse at 75, t is 0.25, and a range of 0 to 200 yields 50.
        t = std::isnan(t) ? 0 : std::clamp(t, 0.0, 1.0);
        value = lo + (hi - lo) * t;
    }
    // Comes after the drag so that a right click wins over it within the same frame.
    if (over && gui_mouse_button(host, 2, 1)) value = default_value;

    gui->push_draw_item(picture_item(kGuiNinePiece, tx, y + lh * 0.5 - 1, width, 2, kGuiFramePicture));
    // An empty or reversed range keeps the knob at the left end. The fraction isn't clamped, so a
    // value outside the range puts the knob beyond the track.
    const double f = hi > lo ? (value - lo) / (hi - lo) : 0;
    append_at(*gui, picture_item(kGuiNinePiece, tx + f * width - 2, y, 4, lh, kGuiKnobPicture), 0);
    append_at(*gui, text_item(tx + width + 4, y, 0, 0, slider_value_text(value, factor, format)), 0);
    gui_finish_widget(host, *gui, x, y, width + lw + 30, lh, true);
    // The object remembers only which slider is dragged; the script must keep this value and pass
    // it in again on the next call.
    lua_pushnumber(L, value);
    return 1;
}

// Draws the text in a frame and returns it unaltered, with or without an object. The height of th
// + 2 leaves one unit above and below the text.
int api_GuiTextInput(LuaHost* host, lua_State* L) {
    const std::string text = lua_string_arg_or(L, 5, "");
    if (ScriptGui* gui = find_script_gui(L)) {
        double x = lua_number_arg_or(L, 3, 0), y = lua_number_arg_or(L, 4, 0);
        const double width = lua_number_arg_or(L, 6, 100);
        double tw = 0, th = 0;
        gui_text_size(host, text, 1, tw, th);
        gui->place_widget(x, y, width, th + 2);
        gui->push_draw_item(picture_item(kGuiNinePiece, x, y, width, th + 2, kGuiFramePicture));
        append_at(*gui, text_item(x + 1, y + 1, 0, 0, text), 0);
        gui_finish_widget(host, *gui, x, y, width, th + 2, true);
    }
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int api_GuiTooltip(LuaHost* host, lua_State* L) {
    ScriptGui* gui = find_script_gui(L);
    // Refers to the last finished widget, so it has to be called right after the one it explains.
    // It doesn't finish a widget itself and leaves that record and the next-widget settings as
    // they were.
    if (!gui || !gui->prev_hovered) return 0;
    const std::string text = gui_translated(host, lua_string_arg_or(L, 2, ""));
    const std::string description = gui_translated(host, lua_string_arg_or(L, 3, ""));
    double tw = 0, th = 0, dw = 0, dh = 0;
    gui_text_size(host, text, 1, tw, th);
    if (!description.empty()) gui_text_size(host, description, 1, dw, dh);
    const double X = gui->prev_x + gui->prev_w + 4, Y = gui->prev_y;
    // The frame reaches 3 units past the text on each side: a single line of 60 x 9 gets 66 x 15.
    // Its depth of -100 sorts it behind ordinary items in the list, and the texts at -101 follow
    // it.
    append_at(*gui, picture_item(kGuiNinePiece, X - 3, Y - 3, std::max(tw, dw) + 6, th + dh + 6, kGuiFramePicture),
              -100);
    append_at(*gui, text_item(X, Y, 0, 0, text), -101);
    if (!description.empty()) {
        GuiDrawItem d = text_item(X, Y + th, 0, 0, description);
        d.r = d.g = d.b = 0.7;
        append_at(*gui, std::move(d), -101);
    }
    return 0;
}

}  // namespace kr

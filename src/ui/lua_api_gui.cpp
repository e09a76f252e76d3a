// The scripts' GUI family: objects, options, the next widget's colour and
// depth, ids, animations, layouts, boxes and the size queries. The drawing
// widgets' bodies are in script_gui_widgets.cpp. Every argument falls back to
// its default when it has the wrong type, so no call raises a Lua error.
#include <algorithm>
#include <cmath>

#include <lua.hpp>

#include "data/fnv_hash.h"
#include "entities/host_runtime.h"
#include "lua/api_args.h"
#include "ui/gui_api_table.h"
#include "ui/script_gui.h"
#include "ui/script_gui_widgets.h"

namespace kr {

namespace {

// Without the screen hook: a 640 by 360 screen.
constexpr double kPlainScreenW = 640, kPlainScreenH = 360;

// std::clamp would let NaN through, since its comparisons are all false, and 0 frames times an
// infinite speed is NaN.
double unit_clamped(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }

// a is pushed first and so becomes the script's first result. The returned 2 tells Lua how many
// values to take from the stack.
int push_pair(lua_State* L, double a, double b) {
    lua_pushnumber(L, a);
    lua_pushnumber(L, b);
    return 2;
}

// The number is the handle scripts pass back as argument 1, which is why the other calls read
// their own arguments from 2 on.
int api_GuiCreate(LuaHost*, lua_State* L) {
    lua_pushnumber(L, create_script_gui());
    return 1;
}

// A handle that is missing or has the wrong type reads as 0.
int api_GuiDestroy(LuaHost*, lua_State* L) {
    script_gui_registry().objects.erase(lua_int_arg_or(L, 1, 0));
    return 0;
}

// An unknown handle makes this a silent no-op, as in the setters below: they test the pointer from
// find_script_gui and return no results.
int api_GuiStartFrame(LuaHost*, lua_State* L) {
    if (ScriptGui* gui = find_script_gui(L)) gui->start_frame();
    return 0;
}

// Changes the options set, the one GuiOptionsRemove and GuiOptionsClear work on.
int api_GuiOptionsAdd(LuaHost*, lua_State* L) {
    if (ScriptGui* gui = find_script_gui(L)) gui->options.insert(lua_int_arg_or(L, 2, 0));
    return 0;
}

// Uses next_options, a separate set, so GuiOptionsRemove and GuiOptionsClear do not take back an
// option given here.
int api_GuiOptionsAddForNextWidget(LuaHost*, lua_State* L) {
    if (ScriptGui* gui = find_script_gui(L)) gui->next_options.insert(lua_int_arg_or(L, 2, 0));
    return 0;
}

int api_GuiOptionsRemove(LuaHost*, lua_State* L) {
    if (ScriptGui* gui = find_script_gui(L)) gui->options.erase(lua_int_arg_or(L, 2, 0));
    return 0;
}

int api_GuiOptionsClear(LuaHost*, lua_State* L) {
    if (ScriptGui* gui = find_script_gui(L)) gui->options.clear();
    return 0;
}

// The flag tells an explicit white from no colour at all. A channel left out becomes 1, so a call
// with just red 0.5 stores (0.5, 1, 1, 1).
int api_GuiColorSetForNextWidget(LuaHost*, lua_State* L) {
    ScriptGui* gui = find_script_gui(L);
    if (!gui) return 0;
    gui->next_color_set = true;
    gui->next_r = lua_number_arg_or(L, 2, 1);
    gui->next_g = lua_number_arg_or(L, 3, 1);
    gui->next_b = lua_number_arg_or(L, 4, 1);
    gui->next_a = lua_number_arg_or(L, 5, 1);
    return 0;
}

int api_GuiZSet(LuaHost*, lua_State* L) {
    if (ScriptGui* gui = find_script_gui(L)) gui->z = lua_number_arg_or(L, 2, 0);
    return 0;
}

// Leaves the lasting gui->z alone. The separate flag is needed because 0 is a valid depth and
// cannot stand for "not set".
int api_GuiZSetForNextWidget(LuaHost*, lua_State* L) {
    ScriptGui* gui = find_script_gui(L);
    if (!gui) return 0;
    gui->next_z = lua_number_arg_or(L, 2, 0);
    gui->next_z_set = true;
    return 0;
}

// Integer and string ids share this one stack, so a script has to match each push of either kind
// with one GuiIdPop.
int api_GuiIdPush(LuaHost*, lua_State* L) {
    if (ScriptGui* gui = find_script_gui(L)) gui->id_stack.push_back(lua_int_arg_or(L, 2, 0));
    return 0;
}

// Keeps the low 32 bits of the 64-bit FNV-1a hash, so that a string fits the integer stack; the
// cast through uint32_t drops the high half. Different strings can therefore share an id, and a
// missing string is hashed as "".
int api_GuiIdPushString(LuaHost*, lua_State* L) {
    if (ScriptGui* gui = find_script_gui(L))
        gui->id_stack.push_back(int32_t(uint32_t(fnv1a64(lua_string_arg_or(L, 2, "")))));
    return 0;
}

// Popping an empty vector is undefined behaviour, so a surplus pop from a script is ignored.
int api_GuiIdPop(LuaHost*, lua_State* L) {
    if (ScriptGui* gui = find_script_gui(L); gui && !gui->id_stack.empty()) gui->id_stack.pop_back();
    return 0;
}

// GuiAnimateBegin and GuiAnimateEnd.
int api_gui_animate_reset(LuaHost*, lua_State* L) {
    // alpha and scale are single values with no stack behind them: an inner GuiAnimateEnd also
    // resets what an outer animation had set.
    if (ScriptGui* gui = find_script_gui(L)) gui->alpha = gui->scale = 1;
    return 0;
}

// Alpha grows linearly with the frames counted for the id. With the default speed of 0.1 and no
// offset, 5 frames give 0.5 and 10 give full opacity; an offset of 0.5 reaches it after 5.
int api_GuiAnimateAlphaFadeIn(LuaHost* host, lua_State* L) {
    ScriptGui* gui = find_script_gui(L);
    if (!gui) return 0;
    const int32_t id = lua_int_arg_or(L, 2, 0);
    const double speed = lua_number_arg_or(L, 3, 0.1), offset = lua_number_arg_or(L, 4, 0);
    const bool restart = lua_bool_arg_or(L, 5, false);
    gui->alpha = unit_clamped(gui_frames_since(host, *gui, id, restart) * speed + offset);
    return 0;
}

// The same ramp for the scale, but with no offset or restart argument: 0 frames give scale 0, and
// the default speed reaches full size after 10.
int api_GuiAnimateScaleIn(LuaHost* host, lua_State* L) {
    ScriptGui* gui = find_script_gui(L);
    if (!gui) return 0;
    const int32_t id = lua_int_arg_or(L, 2, 0);
    const double speed = lua_number_arg_or(L, 3, 0.1);
    gui->scale = unit_clamped(gui_frames_since(host, *gui, id, false) * speed);
    return 0;
}

int api_GuiLayoutBeginHorizontal(LuaHost*, lua_State* L) { return gui_layout_begin(L, true); }
int api_GuiLayoutBeginVertical(LuaHost*, lua_State* L) { return gui_layout_begin(L, false); }

// A layer sits on the same stack as rows and columns, so while it is on top the spacing calls act
// on it and not on the layout beneath.
int api_GuiLayoutBeginLayer(LuaHost*, lua_State* L) {
    ScriptGui* gui = find_script_gui(L);
    if (!gui) return 0;
    GuiLayout layer;
    layer.is_layer = true;
    gui->layouts.push_back(layer);
    return 0;
}

// Pops the top layout and hands its extent, which already holds the spacing
// after its last widget, to the layout beneath.
int api_GuiLayoutEnd(LuaHost*, lua_State* L) {
    ScriptGui* gui = find_script_gui(L);
    if (!gui || gui->layouts.empty()) return 0;
    // Copied, because pop_back destroys the element that a reference would point to.
    const GuiLayout done = gui->layouts.back();
    gui->layouts.pop_back();
    // The outermost layout has no parent to advance.
    if (gui->layouts.empty()) return 0;
    // Along its direction the extent is how far the cursor moved; across it, the largest widget
    // seen.
    const double w = done.horizontal ? done.cursor_x - done.x : done.max_w;
    const double h = done.horizontal ? done.max_h : done.cursor_y - done.y;
    GuiLayout& parent = gui->layouts.back();
    // Only the parent's own direction moves its cursor. A row at (10, 20) with cursor_x 60 and
    // max_h 12 has w = 50 and h = 12; in a column with spacing_y 2 it moves cursor_y to at least
    // 20 + 12 + 2 = 34 and raises max_w to at least 50. The max keeps a cursor that is already
    // further along from moving back.
    if (parent.horizontal) {
        parent.cursor_x = std::max(parent.cursor_x, done.x + w + parent.spacing_x);
        parent.max_h = std::max(parent.max_h, h);
    } else {
        parent.cursor_y = std::max(parent.cursor_y, done.y + h + parent.spacing_y);
        parent.max_w = std::max(parent.max_w, w);
    }
    return 0;
}

// Unlike GuiLayoutEnd, this passes no extent on, so what was laid out in the layer takes no room
// in the layout beneath.
int api_GuiLayoutEndLayer(LuaHost*, lua_State* L) {
    if (ScriptGui* gui = find_script_gui(L); gui && !gui->layouts.empty()) gui->layouts.pop_back();
    return 0;
}

// Moves cursor_x of the top layout whatever its direction; in a column that shifts the cursor
// sideways. The default step is the layout's own spacing_x, and a negative one moves back.
int api_GuiLayoutAddHorizontalSpacing(LuaHost*, lua_State* L) {
    if (ScriptGui* gui = find_script_gui(L); gui && !gui->layouts.empty())
        gui->layouts.back().cursor_x += lua_number_arg_or(L, 2, gui->layouts.back().spacing_x);
    return 0;
}

int api_GuiLayoutAddVerticalSpacing(LuaHost*, lua_State* L) {
    if (ScriptGui* gui = find_script_gui(L); gui && !gui->layouts.empty())
        gui->layouts.back().cursor_y += lua_number_arg_or(L, 2, gui->layouts.back().spacing_y);
    return 0;
}

// Boxes are kept on a stack and so can nest. The depth is the lasting gui->z at this moment, not
// one set for the next widget.
int api_GuiBeginAutoBox(LuaHost*, lua_State* L) {
    ScriptGui* gui = find_script_gui(L);
    if (!gui) return 0;
    GuiAutoBox box;
    // The index the next added item will get. An index stays meaningful when items grows, where a
    // pointer might not.
    box.first_item = int64_t(gui->items.size());
    box.z = gui->z;
    gui->auto_boxes.push_back(box);
    return 0;
}

// An unknown handle is answered from a default-constructed ScriptGui, so the script still receives
// all 11 results.
int api_GuiGetPreviousWidgetInfo(LuaHost*, lua_State* L) {
    static const ScriptGui kNone;
    const ScriptGui* found = find_script_gui(L);
    const ScriptGui& gui = found ? *found : kNone;
    lua_pushboolean(L, gui.prev_clicked);
    lua_pushboolean(L, gui.prev_right_clicked);
    lua_pushboolean(L, gui.prev_hovered);
    // The rectangle goes out twice, as results 4 to 7 and again as 8 to 11: 3 + 2 * 4 = 11.
    for (int twice = 0; twice < 2; ++twice)
        for (double v : {gui.prev_x, gui.prev_y, gui.prev_w, gui.prev_h}) lua_pushnumber(L, v);
    return 11;
}

int api_GuiGetScreenDimensions(LuaHost* host, lua_State* L) {
    double w = kPlainScreenW, h = kPlainScreenH;
    call_hook(host, &EntityHostHooks::screen_dimensions, w, h);
    return push_pair(L, w, h);
}

// The text is translated before it is measured, so a key gives the size of the words it stands
// for. The scale goes into the measuring call.
int api_GuiGetTextDimensions(LuaHost* host, lua_State* L) {
    double w = 0, h = 0;
    gui_text_size(host, gui_translated(host, lua_string_arg_or(L, 2, "")), lua_number_arg_or(L, 3, 1), w, h);
    return push_pair(L, w, h);
}

// Here the scale is applied after the lookup: a 16 by 8 image at scale 2 gives 32 by 16. w and h
// start at 0 in case the lookup leaves them unset.
int api_GuiGetImageDimensions(LuaHost* host, lua_State* L) {
    const double scale = lua_number_arg_or(L, 3, 1);
    double w = 0, h = 0;
    gui_image_size(host, lua_string_arg_or(L, 2, ""), w, h);
    return push_pair(L, w * scale, h * scale);
}

// Pairs each script name with its function. GuiAnimateBegin and GuiAnimateEnd share one, and the
// drawing widgets come from script_gui_widgets.h.
constexpr ApiBinding kGuiApi[] = {
    {"GuiCreate", api_GuiCreate},
    {"GuiDestroy", api_GuiDestroy},
    {"GuiStartFrame", api_GuiStartFrame},
    {"GuiOptionsAdd", api_GuiOptionsAdd},
    {"GuiOptionsRemove", api_GuiOptionsRemove},
    {"GuiOptionsClear", api_GuiOptionsClear},
    {"GuiOptionsAddForNextWidget", api_GuiOptionsAddForNextWidget},
    {"GuiColorSetForNextWidget", api_GuiColorSetForNextWidget},
    {"GuiZSet", api_GuiZSet},
    {"GuiZSetForNextWidget", api_GuiZSetForNextWidget},
    {"GuiIdPush", api_GuiIdPush},
    {"GuiIdPushString", api_GuiIdPushString},
    {"GuiIdPop", api_GuiIdPop},
    {"GuiAnimateBegin", api_gui_animate_reset},
    {"GuiAnimateEnd", api_gui_animate_reset},
    {"GuiAnimateAlphaFadeIn", api_GuiAnimateAlphaFadeIn},
    {"GuiAnimateScaleIn", api_GuiAnimateScaleIn},
    {"GuiText", api_GuiText},
    {"GuiTextCentered", api_GuiTextCentered},
    {"GuiImage", api_GuiImage},
    {"GuiImageNinePiece", api_GuiImageNinePiece},
    {"GuiButton", api_GuiButton},
    {"GuiImageButton", api_GuiImageButton},
    {"GuiSlider", api_GuiSlider},
    {"GuiTextInput", api_GuiTextInput},
    {"GuiBeginAutoBox", api_GuiBeginAutoBox},
    {"GuiEndAutoBoxNinePiece", api_GuiEndAutoBoxNinePiece},
    {"GuiTooltip", api_GuiTooltip},
    {"GuiBeginScrollContainer", api_GuiBeginScrollContainer},
    {"GuiEndScrollContainer", api_GuiEndScrollContainer},
    {"GuiLayoutBeginHorizontal", api_GuiLayoutBeginHorizontal},
    {"GuiLayoutBeginVertical", api_GuiLayoutBeginVertical},
    {"GuiLayoutAddHorizontalSpacing", api_GuiLayoutAddHorizontalSpacing},
    {"GuiLayoutAddVerticalSpacing", api_GuiLayoutAddVerticalSpacing},
    {"GuiLayoutEnd", api_GuiLayoutEnd},
    {"GuiLayoutBeginLayer", api_GuiLayoutBeginLayer},
    {"GuiLayoutEndLayer", api_GuiLayoutEndLayer},
    {"GuiGetScreenDimensions", api_GuiGetScreenDimensions},
    {"GuiGetTextDimensions", api_GuiGetTextDimensions},
    {"GuiGetImageDimensions", api_GuiGetImageDimensions},
    {"GuiGetPreviousWidgetInfo", api_GuiGetPreviousWidgetInfo},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const ApiBinding> gui_api() { return kGuiApi; }

}  // namespace kr

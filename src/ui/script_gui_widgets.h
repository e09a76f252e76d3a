#pragma once
// The scripts' drawing widgets, one API body each, and the measures they share.
// Each body looks its object up, reads its arguments, measures, places, adds
// (depth, next colour, option 29 and animation applied) or appends (as given)
// its items, finishes the widget and pushes its results.
#include <string>

struct lua_State;

namespace kr {

class LuaHost;

inline constexpr const char* kGuiFramePicture = "data/ui_gfx/decorations/9piece0_gray.png";
inline constexpr const char* kGuiKnobPicture = "data/ui_gfx/decorations/9piece0.png";

// The text's translation when it has a non-empty one, else the text.
std::string gui_translated(LuaHost* host, const std::string& text);
// The text's size at the scale through the host's text hook; 6 per byte by 9 (times the scale) without one.
void gui_text_size(LuaHost* host, const std::string& text, double scale, double& w, double& h);
// The picture's size in texels through the host's picture hook; 16 by 16 without one or without a picture.
void gui_image_size(LuaHost* host, const std::string& path, double& w, double& h);

int api_GuiText(LuaHost* host, lua_State* L);
int api_GuiTextCentered(LuaHost* host, lua_State* L);
int api_GuiImage(LuaHost* host, lua_State* L);
int api_GuiImageNinePiece(LuaHost* host, lua_State* L);
int api_GuiButton(LuaHost* host, lua_State* L);
int api_GuiImageButton(LuaHost* host, lua_State* L);
int api_GuiBeginScrollContainer(LuaHost* host, lua_State* L);
int api_GuiEndScrollContainer(LuaHost* host, lua_State* L);
int api_GuiEndAutoBoxNinePiece(LuaHost* host, lua_State* L);
int api_GuiSlider(LuaHost* host, lua_State* L);
int api_GuiTextInput(LuaHost* host, lua_State* L);
int api_GuiTooltip(LuaHost* host, lua_State* L);

}  // namespace kr

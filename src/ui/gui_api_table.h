#pragma once
// The binding table of the scripts' GUI: the game family's 41 Gui functions.
// Bodies in lua_api_gui.cpp and script_gui_widgets.cpp; the engine core binds
// the table on the entity world's host and on the mod host with bind_api.
#include <span>

#include "lua/api_registry.h"

namespace kr {

std::span<const ApiBinding> gui_api();

}  // namespace kr

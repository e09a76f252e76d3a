/*
 * Registers the GUI function table on a host under the game family.
 */
#include "core/startup/script_gui_binding.h"

#include "ui/gui_api_table.h"

namespace kr {

void bind_script_gui(LuaHost& host, LuaHostKind kind) { bind_api(host, kind, ApiFamily::Game, gui_api()); }

}  // namespace kr

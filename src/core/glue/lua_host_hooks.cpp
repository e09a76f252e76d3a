/*
 * Answers the Lua host's material queries from the window's material table, which must exist at
 * the attach, and its ray test from the window's cells as they are at each call.
 */
#include "core/glue/lua_host_hooks.h"

#include "core/loop/material_state.h"
#include "gpu/window_cells.h"
#include "lua/lua_host.h"
#include "lua/material_briefs.h"

namespace kr {

void attach_lua_host_hooks(const WindowView& window, LuaHost& host) {
    install_material_hooks(host, *window.materials.table);
    host.raytrace = [window](double x0, double y0, double x1, double y1, double& hit_x, double& hit_y) {
        const RayHit hit = raycast_cells(window.now(), x0, y0, x1, y1);
        hit_x = hit.x;
        hit_y = hit.y;
        return hit.hit;
    };
}

}  // namespace kr

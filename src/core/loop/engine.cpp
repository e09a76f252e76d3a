#include "core/loop/engine.h"

#include <cstdio>

#include "core/loop/engine_state.h"
#include "core/loop/frame_loop.h"
#include "core/startup/engine_startup.h"
#include "core/startup/shared_run_state.h"
#include "data/material_table.h"
#include "data/wak.h"
#include "entities/entity_runtime.h"
#include "gpulua/gpu_lua_program_set.h"
#include "lua/lua_host.h"

namespace kr {

// Defined here, where every member's type is complete. The other hosts stop
// reaching the entity world's host's run flags and globals before it goes.
Engine::Engine() = default;
Engine::~Engine() { unshare_run_state(); }

int run_engine(const std::string& wak_path, const RunOptions& options) {
    Engine e;
    e.options = options;
    e.wak_path = wak_path;
    // A stop asked for during start-up (the handlers are main's first step)
    // ends it between two steps; the run then shuts down as after the frame loop.
    try {
        if (start_engine(e)) frame_loop(e);
    } catch (...) {
        // Leave the device idle before the objects unwind; the failure itself
        // goes on to the top-level handler. The present thread ends first.
        if (e.g) e.g->presenter.reset();
        if (e.g && e.g->dev) vkDeviceWaitIdle(e.g->dev);
        throw;
    }
    shut_down(e);
    std::fflush(stdout);
    return 0;
}

}  // namespace kr

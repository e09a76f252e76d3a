/*
 * Points the shared flags and globals at one host's own members, without owning them, and changes
 * both under one lock.
 */
#include "core/startup/shared_run_state.h"

#include <mutex>

#include "lua/lua_host.h"
#include "lua/shared_state.h"

namespace kr {

void share_run_state(LuaHost& host) {
    std::lock_guard lock(shared_state_mutex());
    shared_run_flags = &host.run_state.flags;
    shared_globals = &host.run_state.globals;
}

void unshare_run_state() {
    std::lock_guard lock(shared_state_mutex());
    shared_run_flags = nullptr;
    shared_globals = nullptr;
}

}  // namespace kr

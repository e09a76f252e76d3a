/*
 * Holds the state that hosts share: a mutex built on first use, two pointers that start null, and
 * an atomic death count which a configured switch overrides.
 */
#include "lua/shared_state.h"

#include <atomic>

#include "lua/lua_switches.h"

namespace kr {

namespace {

std::atomic<int> g_death_count{0};

}  // namespace

std::mutex& shared_state_mutex() {
    static std::mutex m;
    return m;
}

std::set<std::string>* shared_run_flags = nullptr;
std::map<std::string, std::string>* shared_globals = nullptr;

int death_count() {
    if (const std::optional<int>& deaths = lua_switches().deaths) return *deaths;
    return g_death_count.load();
}

void set_death_count(int count) { g_death_count.store(count); }

}  // namespace kr

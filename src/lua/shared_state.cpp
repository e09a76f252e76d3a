#include "lua/shared_state.h"

#include <atomic>
#include <cstdlib>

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
    if (const char* v = std::getenv("KR_DEATHS")) return std::atoi(v);
    return g_death_count.load();
}

void set_death_count(int count) { g_death_count.store(count); }

}  // namespace kr

#pragma once
// Run flags and globals: each host's own, the store shared by every host of
// the process, and the death count.
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace kr {

// A host's own run flags and globals. A generation trial keeps its changes
// here instead of in the shared store.
struct RunState {
    std::set<std::string> flags;
    std::map<std::string, std::string> globals;
    bool local = false;             // a generation trial: flags and globals stay in this host
    bool changed = false;           // the trial set or removed a flag or set a global
    std::set<std::string> removed;  // flags the trial removed
};

// Serialises every access to the shared run flags and globals.
std::mutex& shared_state_mutex();
// Null until the engine core publishes the entity runtime's host's members;
// while null, each host uses its own.
extern std::set<std::string>* shared_run_flags;
extern std::map<std::string, std::string>* shared_globals;

// KR_DEATHS when set, else the number the engine core stored.
int death_count();
void set_death_count(int count);

}  // namespace kr

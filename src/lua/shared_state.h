#pragma once
// Run flags and globals shared by every host of the process, and the death count.
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace kr {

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

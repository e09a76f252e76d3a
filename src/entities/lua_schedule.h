#pragma once
// The schedule fields of one LuaComponent, parsed from its text once and kept
// until the component's version changes.
#include <cstdint>
#include <string>

namespace kr {

struct ComponentRecord;

struct LuaSchedule {
    uint64_t version = ~uint64_t(0);  // version the fields were read at; a new entry is always filled
    std::string file;                 // script_source_file
    int every = 0;                    // execute_every_n_frame; 0 or less: never scheduled
    int times = 0;                    // execute_times; 0 or less: no limit
    int done = 0;                     // mTimesExecuted
    int next = -1;                    // mNextExecutionTime; negative: no restriction
    bool call_init = false;           // call_init_function "1": call init once
    bool inited = false;              // _inited "1": init has been called
    bool remove_after = false;        // remove_after_executed "1"
};

// Reads every field of the schedule from the component (absent fields are
// added empty, except mNextExecutionTime) and stores the component's version.
void read_lua_schedule(LuaSchedule& schedule, ComponentRecord& component);

}  // namespace kr

// Scheduled runs of a LuaComponent: every n frames, a limited number of times,
// with a one-time init call, optionally removing the component after its last run.
#include "entities/lua_schedule.h"

#include <chrono>
#include <cstdlib>

#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "entities/script_profile.h"
#include "entities/update_fields.h"

namespace kr {

// atoi turns absent or non-numeric text into 0, which means never scheduled for the interval and
// no limit for the run count.
void read_lua_schedule(LuaSchedule& s, ComponentRecord& c) {
    s.file = c.fields["script_source_file"];
    s.every = std::atoi(c.fields["execute_every_n_frame"].c_str());
    s.times = std::atoi(c.fields["execute_times"].c_str());
    s.done = std::atoi(c.fields["mTimesExecuted"].c_str());
    s.next = field_int_or(c.fields, "mNextExecutionTime", -1);
    s.call_init = c.fields["call_init_function"] == "1";
    s.inited = c.fields["_inited"] == "1";
    s.remove_after = c.fields["remove_after_executed"] == "1";
    s.version = c.version;
}

// Returns true only if the entity died during the run. False covers both a script that was not due
// and one that ran with its entity surviving.
bool EntityRuntime::run_scheduled_script(int entity, int component) {
    ComponentRecord& c = components.at(component);
    LuaSchedule& s = lua_schedule_cache[component];
    if (s.version != c.version) read_lua_schedule(s, c);
    if (s.file.empty() || s.every <= 0 || (s.times > 0 && s.done >= s.times)) return false;
    // The entity id shifts the phase, spreading scripts with equal intervals over frames: with
    // every = 10, entity 3 runs on frames 7, 17, 27. If next is 12, frame 7 is passed over and 17
    // is the first. The 64-bit sum cannot overflow.
    if ((int64_t(frame_counter) + entity) % s.every != 0 || (s.next >= 0 && frame_counter < s.next)) return false;

    ++periodic_script_runs;
    const std::string file = s.file;  // the script may remove the component and its schedule
    const int done = s.done;
    const int times = s.times;
    const auto start = std::chrono::steady_clock::now();
    // The init call takes the place of the normal run and counts as one, so with times = 1 only
    // init is called. It is marked as done beforehand because c and s may be gone once the script
    // returns.
    if (s.call_init && !s.inited) {
        write_update_field(*this, c, "_inited", "1");
        s.inited = true;
        run_script(entity, component, file, "init", one_number(entity));
    } else {
        run_script(entity, component, file, "", {});
    }
    if (entity_switches().script_profile) {
        const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
        add_scheduled_script_time(file, ms.count(), frame_counter);
    }

    const bool died = !is_alive(entity);
    // Looked up afresh, as the script may have removed the component; then no count is written.
    ComponentRecord* now = find_component(component);
    if (now) {
        write_update_field(*this, *now, "mTimesExecuted", std::to_string(done + 1));
        lua_schedule_cache[component].done = done + 1;
        // The flag is read from the record, so a change made by the script counts, whereas times
        // is the value from before the run. Without a limit, the first run already removes the
        // component.
        if (now->fields["remove_after_executed"] == "1" && (times <= 0 || done + 1 >= times))
            remove_component(component);
    }
    return died;
}

}  // namespace kr

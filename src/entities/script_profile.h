#pragma once
// KR_SCRIPTPROF: the time the scheduled scripts take, per script file, printed
// every 300 frames.
#include <string>

namespace kr {

// Adds one run of the file and its time; when 300 frames have passed since the
// last report, prints the totals and starts them again.
void add_scheduled_script_time(const std::string& file, double ms, int frame);

}  // namespace kr

/*
 * Turns four environment variables into optional settings that are read once and shared by the
 * whole process.
 */
#include "sound_relay/relay_switches.h"

#include <cstdlib>

namespace kr {

RelaySwitches read_relay_switches() {
    RelaySwitches s;
    // A variable set to empty text still counts as set.
    if (const char* v = std::getenv("KR_AUDIO_LIST")) s.event_list = v;
    if (const char* v = std::getenv("KR_AUDIO_DESCRIBE")) s.describe = v;
    if (const char* v = std::getenv("KR_AUDIO_DESCRIBE_OUT")) s.describe_file = v;
    if (const char* v = std::getenv("KR_AUDIOLOG")) s.play_log = v;
    return s;
}

RelaySwitches& relay_switches() {
    static RelaySwitches switches = read_relay_switches();
    return switches;
}

}  // namespace kr

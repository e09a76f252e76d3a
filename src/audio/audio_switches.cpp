/*
 * Turns environment variables into the process's switches. Only presence counts, so KR_NOAUDIO set
 * to 0 still turns the audio host off.
 */
#include "audio/audio_switches.h"

#include <cstdlib>

namespace kr {

AudioSwitches read_audio_switches() {
    AudioSwitches s;
    s.no_audio = std::getenv("KR_NOAUDIO") != nullptr;
    s.audio = std::getenv("KR_AUDIO") != nullptr;
    s.debug = std::getenv("KR_AUDIODEBUG") != nullptr;
    return s;
}

AudioSwitches& audio_switches() {
    static AudioSwitches switches = read_audio_switches();
    return switches;
}

}  // namespace kr

/*
 * Decides from the environment switches whether a run gets a sound host, KR_NOAUDIO winning over
 * KR_AUDIO, and locates its program.
 */
#include "audio/audio_launch.h"

#include "audio/audio_switches.h"
#include "platform/program_folder.h"

namespace kr {

bool audio_host_wanted(bool automated_run) {
    const AudioSwitches& switches = audio_switches();
    if (switches.no_audio) return false;
    return !automated_run || switches.audio;
}

std::string audio_host_program() { return (program_folder() / "sound_relay").string(); }

}  // namespace kr

#pragma once
// The audio client's KR_ switches, read from the environment once per process.

namespace kr {

struct AudioSwitches {
    bool no_audio = false;  // KR_NOAUDIO: never start the audio host
    bool audio = false;     // KR_AUDIO: start the audio host in an automated run too
    bool debug = false;     // KR_AUDIODEBUG: a line for every spawned entity's sounds and the host's exit code
};

// Reads every switch from the environment.
AudioSwitches read_audio_switches();
// The process's switches, read on first use (the engine's start-up).
AudioSwitches& audio_switches();

}  // namespace kr

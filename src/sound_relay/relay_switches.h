#pragma once
// The audio host's KR_ switches, read from its environment once, when it starts.

#include <optional>
#include <string>

namespace kr {

struct RelaySwitches {
    std::optional<std::string> event_list;     // KR_AUDIO_LIST: file to write every bank's event paths to
    std::optional<std::string> describe;       // KR_AUDIO_DESCRIBE: ';'-separated events whose parameters to write
    std::optional<std::string> describe_file;  // KR_AUDIO_DESCRIBE_OUT: where they go (describe.txt when unset)
    std::optional<std::string> play_log;       // KR_AUDIOLOG: file that logs every event played or started
};

// Reads every switch from the environment.
RelaySwitches read_relay_switches();
// The process's switches, read on first use (the host's start).
RelaySwitches& relay_switches();

}  // namespace kr

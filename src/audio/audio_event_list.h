#pragma once
// The event list in the block: every event path the host knows, each followed
// by a line feed, then a NUL.

#include <string>
#include <string_view>
#include <vector>

#include "audio/audio_block.h"

namespace kr {

// Host side: fills event_list from an empty start.
class AudioEventListWriter {
public:
    explicit AudioEventListWriter(AudioBlock& block);
    // Appends the path and a line feed when they and the final NUL still fit;
    // false (and nothing written) when they do not.
    bool append(std::string_view path);
    // Writes the final NUL.
    void finish();
    std::size_t length() const { return length_; }

private:
    AudioBlock& block_;
    std::size_t length_ = 0;
};

// Engine side: the paths up to the NUL (or the end of the field); text after the
// last line feed is not a path.
std::vector<std::string> parse_audio_event_list(const AudioBlock& block);

}  // namespace kr

/*
 * Packs event paths into the block's fixed text field on the writer's side and splits them again
 * on the reader's. The writer keeps its own length, so finish must follow the last append.
 */
#include "audio/audio_event_list.h"

#include <cstring>

namespace kr {

AudioEventListWriter::AudioEventListWriter(AudioBlock& block) : block_(block) { block_.event_list[0] = '\0'; }

bool AudioEventListWriter::append(std::string_view path) {
    // The 2 covers the line feed and the NUL: from empty, 131069 characters is the longest path
    // accepted.
    if (length_ + path.size() + 2 >= kAudioEventListSize) return false;
    std::memcpy(block_.event_list + length_, path.data(), path.size());
    length_ += path.size();
    block_.event_list[length_++] = '\n';
    return true;
}

void AudioEventListWriter::finish() { block_.event_list[length_] = '\0'; }

std::vector<std::string> parse_audio_event_list(const AudioBlock& block) {
    const char* text = block.event_list;
    std::size_t end = strnlen(text, kAudioEventListSize);
    std::vector<std::string> paths;
    std::size_t pos = 0;
    while (pos < end) {
        const void* lf = std::memchr(text + pos, '\n', end - pos);
        if (lf == nullptr) break;
        std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(lf) - text);
        paths.emplace_back(text + pos, stop - pos);
        pos = stop + 1;
    }
    return paths;
}

}  // namespace kr

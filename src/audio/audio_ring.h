#pragma once
// The lock-free protocol over an AudioBlock: one producer (the engine) writes
// commands and one consumer (the host) takes them; each counter has one writer.

#include <string>
#include <string_view>

#include "audio/audio_block.h"

namespace kr {

// Zeroes the block and stamps the magic.
void audio_block_init(AudioBlock& block);
bool audio_block_magic_ok(const AudioBlock& block);

AudioStatus audio_status(const AudioBlock& block);
// Host side: publishes a status; Ready also publishes the event list written before.
void audio_set_status(AudioBlock& block, AudioStatus status);
// Host side: stores the failure text (cut to 255 characters) and then status Failed.
void audio_report_failure(AudioBlock& block, std::string_view text);
// The failure text, read only up to the end of its field.
std::string audio_error_text(const AudioBlock& block);

std::uint32_t audio_write_count(const AudioBlock& block);
std::uint32_t audio_read_count(const AudioBlock& block);
// Commands written and not yet taken; larger than the ring when the other side
// has scribbled on its counter.
std::uint32_t audio_pending(const AudioBlock& block);

// Producer: writes one record unless the ring is full. The type word is sent
// as given (the host ignores unknown ones); the text is cut to 119 characters.
bool audio_ring_push(AudioBlock& block, std::uint32_t type, std::int32_t id, float x, float y, float z, float value,
                     std::string_view text);
// Consumer: copies the next record out and frees its slot; false when the ring
// is empty or broken. The copy's text is always NUL-terminated.
bool audio_ring_take(AudioBlock& block, AudioCommand& out);
// True when the write counter is more than a ring ahead of the read counter, or
// behind it: no producer that keeps to the protocol gets there, so the records
// cannot be trusted and nothing more is taken.
bool audio_ring_broken(const AudioBlock& block);

bool audio_playing(const AudioBlock& block, std::size_t slot);
void audio_set_playing(AudioBlock& block, std::size_t slot, bool playing);

}  // namespace kr

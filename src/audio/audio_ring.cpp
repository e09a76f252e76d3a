/*
 * Carries commands from the engine to the host through shared memory. audio_ring_push fills a slot
 * and then raises write_count; audio_ring_take copies a slot out and then raises read_count. Both
 * counts run on freely and are reduced modulo the ring size only to pick a slot. Status, error
 * text and playing flags travel beside the ring.
 */
#include "audio/audio_ring.h"

#include <atomic>
#include <cstring>

namespace kr {

namespace {

template <typename T>
T load(const T& field, std::memory_order order) {
    return std::atomic_ref<T>(const_cast<T&>(field)).load(order);
}

template <typename T>
void store(T& field, T value, std::memory_order order) {
    std::atomic_ref<T>(field).store(value, order);
}

// Copies text into a fixed field, cut so that a NUL always fits.
void copy_text(char* dst, std::size_t capacity, std::string_view text) {
    // copy() rather than memcpy: an empty view may carry no data pointer at all.
    std::size_t n = text.copy(dst, capacity - 1);
    // Clearing the whole rest supplies the NUL and wipes what a longer earlier command left in the
    // slot.
    std::memset(dst + n, 0, capacity - n);
}

}  // namespace

void audio_block_init(AudioBlock& block) {
    // Zero is also status Starting and an empty ring, so this has to run before the host is
    // spawned.
    std::memset(&block, 0, sizeof block);
    std::memcpy(block.magic, kAudioMagic, sizeof kAudioMagic);
}

bool audio_block_magic_ok(const AudioBlock& block) {
    return std::memcmp(block.magic, kAudioMagic, sizeof kAudioMagic) == 0;
}

AudioStatus audio_status(const AudioBlock& block) {
    // Any unknown value reads as Starting, so launch_host goes on waiting until its deadline.
    switch (load(block.status, std::memory_order_acquire)) {
    case 1: return AudioStatus::Ready;
    case -1: return AudioStatus::Failed;
    default: return AudioStatus::Starting;
    }
}

void audio_set_status(AudioBlock& block, AudioStatus status) {
    store(block.status, static_cast<std::int32_t>(status), std::memory_order_release);
}

void audio_report_failure(AudioBlock& block, std::string_view text) {
    // Text first: whoever sees Failed through the acquire load then also sees the complete text.
    copy_text(block.error_text, kAudioErrorTextSize, text);
    audio_set_status(block, AudioStatus::Failed);
}

std::string audio_error_text(const AudioBlock& block) {
    const char* t = block.error_text;
    return std::string(t, strnlen(t, kAudioErrorTextSize));
}

std::uint32_t audio_write_count(const AudioBlock& block) { return load(block.write_count, std::memory_order_acquire); }

std::uint32_t audio_read_count(const AudioBlock& block) { return load(block.read_count, std::memory_order_acquire); }

// Unsigned subtraction stays right when the counts wrap: 5 written and 4294967290 read gives 11
// pending.
std::uint32_t audio_pending(const AudioBlock& block) { return audio_write_count(block) - audio_read_count(block); }

bool audio_ring_push(AudioBlock& block, std::uint32_t type, std::int32_t id, float x, float y, float z, float value,
                     std::string_view text) {
    std::uint32_t written = block.write_count;  // only this side writes it
    if (written - audio_read_count(block) >= kAudioRingSize) return false;
    AudioCommand& c = block.commands[written % kAudioRingSize];
    c.type = type;
    c.id = id;
    c.x = x;
    c.y = y;
    c.z = z;
    c.value = value;
    copy_text(c.text, kAudioCommandTextSize, text);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Raised only once the record is complete; the release store pairs with the acquire load in
    // audio_write_count, so the consumer never sees a count ahead of its record.
    store(block.write_count, written + 1, std::memory_order_release);
    return true;
}

bool audio_ring_take(AudioBlock& block, AudioCommand& out) {
    std::uint32_t taken = block.read_count;  // only this side writes it
    std::uint32_t waiting = audio_write_count(block) - taken;
    if (waiting == 0 || waiting > kAudioRingSize) return false;
    std::memcpy(&out, &block.commands[taken % kAudioRingSize], sizeof out);
    out.text[kAudioCommandTextSize - 1] = '\0';
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Raising read_count lets the producer overwrite the slot, so the copy must be finished by
    // now.
    store(block.read_count, taken + 1, std::memory_order_release);
    return true;
}

bool audio_ring_broken(const AudioBlock& block) { return audio_pending(block) > kAudioRingSize; }

bool audio_playing(const AudioBlock& block, std::size_t slot) {
    return slot < kAudioSlotCount && load(block.playing[slot], std::memory_order_relaxed) != 0;
}

void audio_set_playing(AudioBlock& block, std::size_t slot, bool playing) {
    if (slot < kAudioSlotCount)
        store(block.playing[slot], static_cast<std::uint8_t>(playing ? 1 : 0), std::memory_order_relaxed);
}

}  // namespace kr

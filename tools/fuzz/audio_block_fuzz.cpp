// The audio block as the other side may have left it: the input's first 16
// bytes are the block's header (magic, status, write and read counters), the
// rest is repeated over everything after it, so that an input without a NUL
// leaves every text field unterminated. The engine's and the host's readers
// run, and the ring is drained until it is empty or broken.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "audio/audio_event_list.h"
#include "audio/audio_ring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kHeader = offsetof(kr::AudioBlock, playing);
    static const auto block = std::make_unique<kr::AudioBlock>();
    auto* bytes = reinterpret_cast<uint8_t*>(block.get());
    std::memset(bytes, 0, sizeof(kr::AudioBlock));
    std::memcpy(bytes, data, std::min(size, kHeader));
    if (size > kHeader) {
        // The body once, then the filled part doubled until the block is full.
        size_t filled = std::min(size - kHeader, sizeof(kr::AudioBlock) - kHeader);
        std::memcpy(bytes + kHeader, data + kHeader, filled);
        while (kHeader + filled < sizeof(kr::AudioBlock)) {
            const size_t more = std::min(filled, sizeof(kr::AudioBlock) - kHeader - filled);
            std::memcpy(bytes + kHeader + filled, bytes + kHeader, more);
            filled += more;
        }
    }
    kr::audio_block_magic_ok(*block);
    kr::audio_status(*block);
    kr::audio_error_text(*block);
    kr::parse_audio_event_list(*block);
    kr::audio_pending(*block);
    for (size_t slot = 0; slot < kr::kAudioSlotCount; ++slot) kr::audio_playing(*block, slot);
    kr::AudioCommand command{};
    for (uint32_t taken = 0; taken <= kr::kAudioRingSize && kr::audio_ring_take(*block, command); ++taken) {
    }
    return 0;
}

#pragma once
// The block of shared memory between the engine and the audio host, and the
// records in it. Both programs map the same bytes, so every field has a fixed
// width and offset and nothing in it is a pointer.

#include <cstddef>
#include <cstdint>

namespace kr {

inline constexpr std::size_t kAudioBlockSize = 282896;
inline constexpr std::uint32_t kAudioRingSize = 1024;
inline constexpr std::size_t kAudioSlotCount = 4096;
inline constexpr std::size_t kAudioErrorTextSize = 256;
inline constexpr std::size_t kAudioEventListSize = 131072;
inline constexpr std::size_t kAudioCommandTextSize = 120;
inline constexpr char kAudioMagic[4] = {'K', 'R', 'A', 'U'};

enum class AudioStatus : std::int32_t { Starting = 0, Ready = 1, Failed = -1 };

enum class AudioCommandType : std::uint32_t {
    Play = 1,
    Start = 2,
    SetPosition = 3,
    SetParameter = 4,
    StopFade = 5,
    StopNow = 6,
    SetListener = 7,
    SetVolume = 8,
    Quit = 9,
    Release = 10,
};

struct AudioCommand {
    std::uint32_t type;
    std::int32_t id;
    float x;
    float y;
    float z;
    float value;
    char text[kAudioCommandTextSize];
};

struct AudioBlock {
    char magic[4];
    std::int32_t status;
    std::uint32_t write_count;
    std::uint32_t read_count;
    std::uint8_t playing[kAudioSlotCount];
    char error_text[kAudioErrorTextSize];
    char event_list[kAudioEventListSize];
    AudioCommand commands[kAudioRingSize];
};

static_assert(sizeof(float) == 4);
static_assert(sizeof(AudioCommand) == 144);
static_assert(offsetof(AudioCommand, id) == 4);
static_assert(offsetof(AudioCommand, x) == 8);
static_assert(offsetof(AudioCommand, y) == 12);
static_assert(offsetof(AudioCommand, z) == 16);
static_assert(offsetof(AudioCommand, value) == 20);
static_assert(offsetof(AudioCommand, text) == 24);
static_assert(offsetof(AudioBlock, status) == 4);
static_assert(offsetof(AudioBlock, write_count) == 8);
static_assert(offsetof(AudioBlock, read_count) == 12);
static_assert(offsetof(AudioBlock, playing) == 16);
static_assert(offsetof(AudioBlock, error_text) == 4112);
static_assert(offsetof(AudioBlock, event_list) == 4368);
static_assert(offsetof(AudioBlock, commands) == 135440);
static_assert(sizeof(AudioBlock) == kAudioBlockSize);

// The slot of an instance id in `playing` and in the host's instance table.
constexpr std::size_t instance_slot(std::int32_t id) {
    std::int32_t r = id % static_cast<std::int32_t>(kAudioSlotCount);
    return static_cast<std::size_t>(r < 0 ? r + static_cast<std::int32_t>(kAudioSlotCount) : r);
}

}  // namespace kr

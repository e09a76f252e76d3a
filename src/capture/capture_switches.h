#pragma once
// The capture subsystem's KR_ switches, read from the environment once per process.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kr {

// KR_GIFEDIT: the frame that opens the clip editor for an export, and the export's settings.
struct GifEditSwitch {
    int frame = 0;
    int start = 0, end = 0;
    int preset = 0;
    int scale = 1;
    int step = 1;
};

struct CaptureSwitches {
    std::string gif_key;  // KR_GIFKEY: the key that signs exported GIFs, never printed; empty: the key file
    size_t clip_frames = 1200;              // KR_CLIP_FRAMES: the clip ring's frame limit
    uint64_t clip_budget = uint64_t(1536) << 20;  // KR_CLIP_MB: the clip ring's compressed bytes
    bool clip_on = false;                   // KR_CLIP_ON: a recorder in automated runs too
    bool no_clip = false;                   // KR_NO_CLIP: never a recorder
    bool clip_log = false;                  // KR_CLIP_LOG: the ring's size every 120 frames
    std::optional<int> clip_test;           // KR_CLIPTEST: the frame that saves a clip folder
    std::optional<GifEditSwitch> gif_edit;  // KR_GIFEDIT "frame:start:end:preset:scale:step"
    std::optional<int> gif_dither;          // KR_GIFDITHER: the automated export's dither strength
    bool gif_compare = false;               // KR_GIFCOMPARE: a second automated export with one global palette
    std::optional<int> gif_edit_close;      // KR_GIFEDIT_CLOSE: frames the automated editor stays open
};

// "%d:%d:%d:%d:%d:%d"; values that are missing keep 0, 0, 0, 0, 1, 1.
GifEditSwitch gif_edit_switch(const char* text);

// max(atoi(text), 10), or 1200 without a text.
size_t clip_frame_limit(const char* text);
// max(atoi(text), 64) MiB, or 1536 MiB without a text.
uint64_t clip_byte_budget(const char* text);

// Reads every switch from the environment.
CaptureSwitches read_capture_switches();
// The process's switches, read on first use (the engine's start-up).
CaptureSwitches& capture_switches();

}  // namespace kr

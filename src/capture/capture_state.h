#pragma once
// The capture subsystem's state of a run: the clip recorder with the busy
// bytes of the three capture buffers it reads, the run clock of the clip
// frames' times, the clip editor, and what the start-up learned of the world
// file.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "capture/clip_editor.h"
#include "capture/clip_recorder.h"
#include "capture/world_save_steps.h"

namespace kr {

inline constexpr size_t kClipCaptureBuffers = 3;

// Where the KR_GIFEDIT export stands in the run.
struct AutomatedGifEdit {
    bool started = false;      // the trigger frame came and the editor was asked to open
    bool open = false;         // the editor it opened is still open
    int open_frames = 0;       // frames drawn while it was open
    int resumed_frames = -1;   // frames drawn since it closed; -1 before
};

struct CaptureState {
    // 1 while the recorder still reads a capture buffer; the main thread sets it, the recorder clears it.
    std::array<std::atomic<uint8_t>, kClipCaptureBuffers> clip_busy{};
    std::chrono::steady_clock::time_point run_clock;  // read right after the recorder is made
    std::optional<WorldSave> world_save;              // when the run names a world file
    AutomatedGifEdit gif_edit;
    // It still reads the capture buffers until its compressor ends.
    std::unique_ptr<ClipRecorder> recorder;
    // Last, so that it goes first: its decode worker and GIF writer hold the recorder's frames.
    std::unique_ptr<ClipEditor> editor;

    // Milliseconds since the run clock started.
    double clip_ms() const {
        return double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - run_clock)
                          .count()) /
               1e6;
    }
};

// Whether a run gets a recorder: not automated or KR_CLIP_ON, and never with KR_NO_CLIP.
inline bool wants_clip_recorder(bool automated, bool clip_on, bool no_clip) { return (!automated || clip_on) && !no_clip; }

// A clip save asked for by F9 or by the KR_CLIPTEST frame: with a recorder,
// writes the ring into a new folder under "clips", prints "saving the last <n>
// frames to <folder>" and returns the screen message "clip: <folder>".
std::optional<std::string> serve_clip_save(CaptureState& capture, bool key_request, int32_t tick,
                                           std::optional<int> test_frame);

}  // namespace kr

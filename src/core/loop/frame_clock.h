#pragma once
// The loop's timing state: the fixed step, pause and speed. Pure: the loop
// hands in the real time that passed and the switches of the frame.
#include <optional>

namespace kr {

inline constexpr double kMaxFrameSeconds = 0.1;  // real time one frame may feed the accumulator
inline constexpr int kMaxSpeed = 64;

struct FrameClock {
    int tick = 0;  // the frame number that scripts, kernels and logs see
    int frames_drawn = 0;
    int title_frames = 0;
    double accumulator = 0;  // seconds not yet consumed by ticks
    double tick_length = 1.0 / 60.0;
    bool tick_due = false;
    bool no_game_step = true;
    bool pause = false;
    int speed = 1;
    double render_alpha = 1;
};

// What one frame's fixed step reads besides the clock.
struct StepFrame {
    double elapsed = 0;  // seconds since the last fixed-step update
    bool automated = false;
    bool clip_editor_open = false;
    bool pause_request = false;
    bool new_wand_dialog_open = false;
    std::optional<double> render_alpha_override;  // KR_RENDER_ALPHA
};

// +1 doubles the speed, -1 halves it, 0 leaves it; always within 1..64.
void apply_speed_request(FrameClock& clock, int request);

// Pause flip, accumulator, tick_due, no_game_step and render_alpha. At most
// one tick runs per frame; a backlog beyond one further tick is dropped.
void advance_fixed_step(FrameClock& clock, const StepFrame& frame);

// End of frame: a due tick outside the new-wand dialog advances `tick` (a
// pause does not stop it), and the frame counts as drawn.
void end_frame(FrameClock& clock, bool new_wand_dialog_open);

// KR_RENDER_ALPHA as a number, when it holds one.
std::optional<double> render_alpha_override(const char* text);

}  // namespace kr

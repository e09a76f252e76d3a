/*
 * Turns real time into fixed ticks for the loop: speed request and fixed step come at a frame's
 * start, end_frame at its end, and the whole state is in the FrameClock.
 */
#include "core/loop/frame_clock.h"

#include <algorithm>
#include <cstdlib>

namespace kr {

void apply_speed_request(FrameClock& clock, int request) {
    if (request > 0) clock.speed = std::min(clock.speed * 2, kMaxSpeed);
    if (request < 0) clock.speed = std::max(clock.speed / 2, 1);
}

void advance_fixed_step(FrameClock& clock, const StepFrame& frame) {
    if (frame.pause_request) clock.pause = !clock.pause;
    clock.accumulator += std::min(frame.elapsed, kMaxFrameSeconds);
    if (frame.clip_editor_open) clock.accumulator = 0;
    // The factor 0.999 lets a frame a hair too short still tick: at 1/60 s a tick is due from
    // about 16.65 ms.
    clock.tick_due = !frame.clip_editor_open &&
                     (frame.automated || clock.tick == 0 || clock.accumulator >= 0.999 * clock.tick_length);
    // A first 50 ms leaves 33.3 ms, cut to 16.7; a remainder just below zero becomes render_alpha
    // 0.
    if (clock.tick_due && !frame.automated && clock.tick > 0)
        clock.accumulator = std::min(clock.accumulator - clock.tick_length, clock.tick_length);
    clock.no_game_step = clock.pause || !clock.tick_due || frame.new_wand_dialog_open;
    clock.render_alpha = frame.automated ? 1.0 : std::clamp(clock.accumulator / clock.tick_length, 0.0, 1.0);
    if (frame.render_alpha_override) clock.render_alpha = std::clamp(*frame.render_alpha_override, 0.0, 1.0);
}

void end_frame(FrameClock& clock, bool new_wand_dialog_open) {
    if (clock.tick_due && !new_wand_dialog_open) ++clock.tick;
    ++clock.frames_drawn;
    ++clock.title_frames;
}

std::optional<double> render_alpha_override(const char* text) {
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text) return std::nullopt;
    return v;
}

}  // namespace kr

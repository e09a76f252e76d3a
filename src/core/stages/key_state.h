#pragma once
// The key and mouse-button state behind the scripts' input functions: one
// sample per simulation tick of every mapped game key and of the left, right
// and middle buttons, with the sample before it for the edges.
#include <array>
#include <cstdint>

#include "platform/key_source.h"

namespace kr {

class Window;
struct WindowInput;

inline constexpr int kGameKeys = 512;
inline constexpr int kMouseButtons = 8;

struct KeyState {
    std::array<uint8_t, kGameKeys> keys_now{}, keys_before{};            // by game key
    std::array<uint8_t, kMouseButtons> buttons_now{}, buttons_before{};  // 1 left, 2 right, 3 middle
};

// The main window's keyboard, with the buttons as the window procedure last recorded them.
KeySource window_key_source(const Window& window, const WindowInput& input);

// Takes the tick's sample: the last one becomes the previous, and outside the
// foreground window every key and button reads as up (scripted buttons still
// count). Once per simulation tick.
void poll_keys(KeyState& state, const KeySource& source);

// Mode 0: down now; mode 1: down now and up in the previous sample; any other
// mode: up now and down in the previous sample. A key outside 0..511 is never down.
bool key_state(const KeyState& state, int key, int mode);
// As key_state over the buttons 0..7.
bool mouse_button_state(const KeyState& state, int button, int mode);

}  // namespace kr

/*
 * Samples the mapped keys and the mouse buttons into a pair of arrays, now and before, and answers
 * held, pressed and released questions by comparing the two. The source hides where input comes
 * from behind callbacks, so polling does not touch the window itself. Queries between two polls
 * all see the same sample.
 */
#include "core/stages/key_state.h"

#include <cstddef>

#include "core/loop/window_input.h"
#include "core/startup/run_options.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"

namespace kr {

namespace {

template <size_t N>
bool edge_state(const std::array<uint8_t, N>& now, const std::array<uint8_t, N>& before, int index, int mode) {
    // The unsigned cast turns a negative index into a huge one, so a single comparison rejects
    // both ends.
    if (unsigned(index) >= N) return false;
    const bool down = now[size_t(index)] != 0, was_down = before[size_t(index)] != 0;
    if (mode == 0) return down;
    if (mode == 1) return down && !was_down;
    return !down && was_down;
}

}  // namespace

// The callbacks hold references, so the window and its input must outlive the returned source.
KeySource window_key_source(const Window& window, const WindowInput& input) {
    KeySource s;
    s.foreground = [&window] { return window.is_foreground(); };
    s.key_held = [&window](int virtual_key) { return window.key_held_now(virtual_key); };
    // The window procedure keeps no middle button.
    s.button_held = [&input](int button) { return button == 1 ? input.left_held : button == 2 && input.right_held; };
    s.scripted_buttons = automated_run();
    return s;
}

void poll_keys(KeyState& state, const KeySource& source) {
    // The old sample must be saved before it is overwritten; a second poll in one tick would make
    // a fresh press look held and lose its edge.
    state.keys_before = state.keys_now;
    state.buttons_before = state.buttons_now;
    // Losing the foreground turns a held key up, so scripts see a release edge on that tick.
    const bool foreground = source.foreground();
    for (const GameKeyPair& p : kKeyMap)
        state.keys_now[size_t(p.game_key)] = uint8_t(foreground && source.key_held(p.virtual_key));
    for (int button = 1; button <= 3; ++button)
        state.buttons_now[size_t(button)] = uint8_t((foreground || source.scripted_buttons) && source.button_held(button));
}

bool key_state(const KeyState& state, int key, int mode) {
    return edge_state(state.keys_now, state.keys_before, key, mode);
}

bool mouse_button_state(const KeyState& state, int button, int mode) {
    return edge_state(state.buttons_now, state.buttons_before, button, mode);
}

}  // namespace kr

/*
 * Drives an SDL window for the engine and turns SDL's event queue into WindowEvents whose keys are
 * virtual-key codes. The constructor brings up SDL's video subsystem, then creates and shows the
 * window; pump later drains the queue and appends the translated events, dropping those with no
 * counterpart. key_held_now goes the other way, from a virtual key to an SDL key, and reads the
 * live keyboard state instead of events. Both directions use kKeys for keys outside the contiguous
 * ranges.
 */
#include "platform/window.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <stdexcept>

#include "platform/virtual_keys.h"

namespace kr {

namespace {

struct KeyPair {
    SDL_Keycode sdl;
    int vk;
};

// Both lookups take the first match, so order matters where a code appears twice: vk::Return leads
// back to SDLK_RETURN, not to the keypad Enter, and vk::OemPlus to SDLK_EQUALS.
constexpr KeyPair kKeys[] = {
    {SDLK_BACKSPACE, vk::Back},
    {SDLK_TAB, vk::Tab},
    {SDLK_RETURN, vk::Return},
    {SDLK_ESCAPE, vk::Escape},
    {SDLK_SPACE, vk::Space},
    {SDLK_PAGEUP, vk::Prior},
    {SDLK_PAGEDOWN, vk::Next},
    {SDLK_END, vk::End},
    {SDLK_HOME, vk::Home},
    {SDLK_LEFT, vk::Left},
    {SDLK_UP, vk::Up},
    {SDLK_RIGHT, vk::Right},
    {SDLK_DOWN, vk::Down},
    {SDLK_INSERT, vk::Insert},
    {SDLK_DELETE, vk::Delete},
    {SDLK_PAUSE, vk::Pause},
    {SDLK_CAPSLOCK, vk::Capital},
    {SDLK_LSHIFT, vk::Shift},
    {SDLK_RSHIFT, vk::Shift},
    {SDLK_LCTRL, vk::Control},
    {SDLK_RCTRL, vk::Control},
    {SDLK_LALT, vk::Menu},
    {SDLK_RALT, vk::Menu},
    {SDLK_KP_MULTIPLY, vk::Multiply},
    {SDLK_KP_PLUS, vk::Add},
    {SDLK_KP_MINUS, vk::Subtract},
    {SDLK_KP_PERIOD, vk::Decimal},
    {SDLK_KP_DIVIDE, vk::Divide},
    {SDLK_KP_ENTER, vk::Return},
    {SDLK_SEMICOLON, vk::OemSemicolon},
    {SDLK_EQUALS, vk::OemPlus},
    {SDLK_PLUS, vk::OemPlus},
    {SDLK_COMMA, vk::OemComma},
    {SDLK_MINUS, vk::OemMinus},
    {SDLK_PERIOD, vk::OemPeriod},
    {SDLK_SLASH, vk::OemSlash},
    {SDLK_BACKQUOTE, vk::OemTilde},
    {SDLK_LEFTBRACKET, vk::OemOpenBracket},
    {SDLK_BACKSLASH, vk::OemBackslash},
    {SDLK_RIGHTBRACKET, vk::OemCloseBracket},
    {SDLK_QUOTE, vk::OemQuote},
};

int sdl_keycode_from_virtual_key(int key) {
    if (key >= 'A' && key <= 'Z') return SDLK_a + (key - 'A');
    if (key >= '0' && key <= '9') return SDLK_0 + (key - '0');
    if (key >= vk::F1 && key <= vk::F12) return SDLK_F1 + (key - vk::F1);
    // SDL numbers keypad 0 after keypad 9, so it needs its own case: Numpad0 + 5 becomes SDLK_KP_1
    // + 4, the keypad 5.
    if (key >= vk::Numpad0 && key <= vk::Numpad0 + 9)
        return key == vk::Numpad0 ? SDLK_KP_0 : SDLK_KP_1 + (key - vk::Numpad0 - 1);
    // The sided modifiers are not in kKeys, which folds left and right into one code, so they are
    // matched here.
    if (key == vk::LShift) return SDLK_LSHIFT;
    if (key == vk::RShift) return SDLK_RSHIFT;
    if (key == vk::LControl) return SDLK_LCTRL;
    if (key == vk::RControl) return SDLK_RCTRL;
    if (key == vk::LMenu) return SDLK_LALT;
    if (key == vk::RMenu) return SDLK_RALT;
    for (const KeyPair& k : kKeys)
        if (k.vk == key) return k.sdl;
    return SDLK_UNKNOWN;
}

void ensure_video() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return;
    // SDL reads this hint while video starts; without it SDL keeps the screensaver off.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw std::runtime_error("CreateWindow failed");
}

}  // namespace

// Letters, digits and function keys map by their offset in the range, so SDLK_c gives 'A' + 2,
// which is 'C'; the rest are looked up in kKeys.
int virtual_key_from_sdl(int code) {
    if (code >= SDLK_a && code <= SDLK_z) return 'A' + (code - SDLK_a);
    if (code >= SDLK_0 && code <= SDLK_9) return '0' + (code - SDLK_0);
    if (code >= SDLK_F1 && code <= SDLK_F12) return vk::F1 + (code - SDLK_F1);
    if (code == SDLK_KP_0) return vk::Numpad0;
    if (code >= SDLK_KP_1 && code <= SDLK_KP_9) return vk::Numpad0 + 1 + (code - SDLK_KP_1);
    for (const KeyPair& k : kKeys)
        if (k.sdl == code) return k.vk;
    return 0;
}

Window::Window(const WindowOptions& options) {
    ensure_video();
    // SDL consults this hint when the window is shown, so it must be set before SDL_ShowWindow.
    SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, options.activate ? "0" : "1");
    // Starts hidden so that the size limits are in place before the window first appears.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (options.vulkan) flags |= SDL_WINDOW_VULKAN;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               options.client_width, options.client_height, flags);
    if (!window_) throw std::runtime_error("CreateWindow failed");
    // The width alone turns a limit on; a height given with width 0 is ignored.
    if (options.min_client_width > 0)
        SDL_SetWindowMinimumSize(window_, options.min_client_width, options.min_client_height);
    if (options.max_client_width > 0)
        SDL_SetWindowMaximumSize(window_, options.max_client_width, options.max_client_height);
    SDL_ShowWindow(window_);
}

Window::~Window() {
    if (window_) SDL_DestroyWindow(window_);
}

// Appends to out without clearing it. In the switch, break leads to the push_back at the end,
// while continue goes straight to the next SDL event.
void Window::pump(std::vector<WindowEvent>& out) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        WindowEvent w;
        switch (e.type) {
        // When the last window is closed SDL sends a quit as well as the window's close, so one
        // click can yield two Close events.
        case SDL_QUIT: w.kind = WindowEventKind::Close; break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: w.kind = WindowEventKind::Close; break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                w.kind = WindowEventKind::Size;
                w.width = e.window.data1;
                w.height = e.window.data2;
                break;
            // Width and height stay 0 here, so a reader must test minimized before using the size.
            case SDL_WINDOWEVENT_MINIMIZED:
                w.kind = WindowEventKind::Size;
                w.minimized = true;
                break;
            case SDL_WINDOWEVENT_ENTER: w.kind = WindowEventKind::SetCursor; break;
            default: continue;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // An unmapped key still produces an event, with key 0.
            w.key = virtual_key_from_sdl(e.key.keysym.sym);
            w.repeat = e.key.repeat != 0;
            const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            // Releases are tested first, so a key let go while Alt is down still gives KeyUp.
            if (e.type == SDL_KEYUP)
                w.kind = WindowEventKind::KeyUp;
            else if (alt || w.key == vk::F10)
                w.kind = WindowEventKind::SysKeyDown;
            else
                w.kind = WindowEventKind::KeyDown;
            break;
        }
        case SDL_TEXTINPUT:
            // SDL delivers UTF-8 and each byte becomes its own Char event. The unsigned cast keeps
            // bytes above 0x7F from being sign-extended into huge values.
            for (const char* c = e.text.text; *c; ++c) {
                WindowEvent ch;
                ch.kind = WindowEventKind::Char;
                ch.character = static_cast<unsigned char>(*c);
                out.push_back(ch);
            }
            continue;
        case SDL_MOUSEMOTION:
            w.kind = WindowEventKind::MouseMove;
            w.x = e.motion.x;
            w.y = e.motion.y;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (e.button.button == SDL_BUTTON_LEFT)
                w.kind = down ? WindowEventKind::LeftDown : WindowEventKind::LeftUp;
            else if (e.button.button == SDL_BUTTON_RIGHT)
                w.kind = down ? WindowEventKind::RightDown : WindowEventKind::RightUp;
            else
                continue;
            w.x = e.button.x;
            w.y = e.button.y;
            break;
        }
        case SDL_MOUSEWHEEL: {
            int notches = e.wheel.y;
            // A flipped wheel reports the opposite sign; negating it restores positive as away
            // from the user.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            // One message per notch, as the engine counts them.
            for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) {
                // A wheel.y of -3 gives three events of -120; purely horizontal motion has y 0 and
                // gives none.
                WindowEvent wh;
                wh.kind = WindowEventKind::Wheel;
                wh.wheel_delta = notches > 0 ? 120 : -120;
                out.push_back(wh);
            }
            continue;
        }
        default: continue;
        }
        out.push_back(w);
    }
}

bool Window::minimized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }

// The size is in window units, like the Size events; on a high-DPI display the drawable can have
// more pixels.
void Window::client_size(int& width, int& height) const { SDL_GetWindowSize(window_, &width, &height); }

void Window::set_title(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void Window::capture_mouse(bool on) { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

void Window::show_cursor(bool on) { SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE); }

bool Window::key_held_now(int virtual_key) const {
    const SDL_Keycode code = sdl_keycode_from_virtual_key(virtual_key);
    if (code == SDLK_UNKNOWN) return false;
    // Refreshes the keyboard state but leaves the events queued, so pump still receives them.
    SDL_PumpEvents();
    const Uint8* state = SDL_GetKeyboardState(nullptr);
    // The state array is indexed by scancode, so the keycode is first converted through the
    // current layout.
    return state[SDL_GetScancodeFromKey(code)] != 0;
}

bool Window::is_foreground() const { return SDL_GetKeyboardFocus() == window_; }

std::vector<std::string> window_surface_extensions(const Window& window) {
    unsigned count = 0;
    // The first call only asks for the count; the second fills an array of that size.
    if (!SDL_Vulkan_GetInstanceExtensions(window.handle(), &count, nullptr)) return {};
    std::vector<const char*> names(count);
    SDL_Vulkan_GetInstanceExtensions(window.handle(), &count, names.data());
    return {names.begin(), names.end()};
}

}  // namespace kr

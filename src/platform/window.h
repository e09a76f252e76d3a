#pragma once
// The engine's one top-level window, over SDL2's X11 driver.
#include <memory>
#include <string>
#include <vector>

#include "platform/window_event.h"

struct SDL_Window;

namespace kr {

struct WindowOptions {
    std::string title;
    int client_width = 1280, client_height = 720;
    int min_client_width = 0, min_client_height = 0;
    int max_client_width = 0, max_client_height = 0;
    bool activate = true;  // false: shown without taking the focus
    bool vulkan = true;    // the window is drawn through a Vulkan surface
};

class Window {
public:
    // Throws "CreateWindow failed" when the window cannot be created.
    explicit Window(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Takes every message that is waiting, without blocking.
    void pump(std::vector<WindowEvent>& out);

    bool minimized() const;
    void client_size(int& width, int& height) const;
    void set_title(const std::string& title);
    void capture_mouse(bool on);
    void show_cursor(bool on);
    bool key_held_now(int virtual_key) const;
    bool is_foreground() const;

    SDL_Window* handle() const { return window_; }

private:
    SDL_Window* window_ = nullptr;
};

// The instance extensions a Vulkan surface for this window needs.
std::vector<std::string> window_surface_extensions(const Window& window);

// Maps a platform key to its virtual-key code (0 for none).
int virtual_key_from_sdl(int sdl_keycode);

}  // namespace kr

/*
 * Shows an error in an SDL box, or prints it when the box is ruled out or SDL fails to show it.
 * The title appears only in the box.
 */
#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace kr {

void show_error_message(const std::string& title, const std::string& text, bool automated) {
    const char* display = std::getenv("DISPLAY");
    const bool has_display = (display && *display) || std::getenv("WAYLAND_DISPLAY");
    if (!automated && has_display &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0)
        return;
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace kr

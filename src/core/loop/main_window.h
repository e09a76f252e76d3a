#pragma once
#include <memory>
#include <string>

#include "platform/window.h"

namespace kr {

constexpr int kMinClientWidth = 640, kMinClientHeight = 360;
constexpr int kMaxClientWidth = 2560, kMaxClientHeight = 1440;

struct ClientSize {
    int width = 1280, height = 720;
};

// The client size at creation: 1280 x 720, or KR_WIN's "<w>x<h>" when both
// parse and the size is at least 320 x 200; never above the largest client
// area the window may take.
ClientSize main_window_client_size(const char* kr_win);

// Creates the engine's window; an automated run gets one that does not take
// the focus. Throws "CreateWindow failed".
std::unique_ptr<Window> create_main_window(const std::string& title);

// Hands every waiting message to the window procedure and carries out what it
// asks of the window.
void pump_main_window(Window& window);

}  // namespace kr

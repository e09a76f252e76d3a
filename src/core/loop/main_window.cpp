/*
 * Creates the engine's window and feeds its messages into the shared input state. The size is
 * settled first, then the window is made and its real client size stored. After that, each pump
 * passes the waiting events in order through the window procedure, whose result says what to do
 * with mouse capture and the cursor.
 */
#include "core/loop/main_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "behaviours/behaviour_switches.h"
#include "core/loop/window_input.h"
#include "core/startup/core_switches.h"
#include "core/startup/run_options.h"
#include "platform/quit_signal.h"
#include "platform/virtual_keys.h"

namespace kr {

ClientSize main_window_client_size(const char* kr_win) {
    ClientSize size;
    int w = 0, h = 0;
    // Both numbers must pass before either is used: "4000x900" gives 2560 x 900, while "300x900"
    // or "1920" alone keeps 1280 x 720.
    if (kr_win && std::sscanf(kr_win, "%dx%d", &w, &h) == 2 && w >= 320 && h >= 200) {
        size.width = std::min(w, kMaxClientWidth);
        size.height = std::min(h, kMaxClientHeight);
    }
    return size;
}

std::unique_ptr<Window> create_main_window(const std::string& title) {
    const ClientSize size = main_window_client_size(switch_text(core_switches().window_size));
    WindowOptions options;
    options.title = title;
    options.client_width = size.width;
    options.client_height = size.height;
    options.min_client_width = kMinClientWidth;
    options.min_client_height = kMinClientHeight;
    options.max_client_width = kMaxClientWidth;
    options.max_client_height = kMaxClientHeight;
    options.activate = !automated_run();
    auto window = std::make_unique<Window>(options);
    WindowInput& in = window_input();
    // Reads the size back from the window, so the input state holds a size before the first pump.
    window->client_size(in.client_width, in.client_height);
    return window;
}

void pump_main_window(Window& window) {
    std::vector<WindowEvent> events;
    window.pump(events);
    WindowProcContext& ctx = window_proc_context();
    ctx.automated = automated_run();
    ctx.scripted_mouse = behaviour_switches().mouse.has_value();
    for (const WindowEvent& e : events) {
        // Sampled anew for each event, so the procedure sees the key's state at that moment.
        ctx.f3_held = window.key_held_now(vk::F3);
        const WindowProcResult r = main_window_proc(window_input(), ctx, e);
        if (r.capture_mouse) window.capture_mouse(true);
        if (r.release_mouse) window.capture_mouse(false);
        if (r.hide_cursor) window.show_cursor(false);
    }
    // SIGTERM and SIGINT close the window's run as a close message does.
    if (quit_signal_received()) window_input().quit = true;
}

}  // namespace kr

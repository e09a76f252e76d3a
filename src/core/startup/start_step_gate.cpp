#include "core/startup/start_step_gate.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/quit_signal.h"

namespace kr {

int start_delay_ms(const std::optional<std::string>& text) {
    if (!text) return 0;
    const long ms = std::strtol(text->c_str(), nullptr, 10);
    return ms > 0 ? int(ms) : 0;
}

bool start_may_go_on(int delay_ms) {
    // The wait goes in short slices, so that a quit during it ends it at once.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms);
    while (!quit_signal_received() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !quit_signal_received();
}

}  // namespace kr

#pragma once
// Between the steps of start-up: a quit asked for by SIGTERM or SIGINT ends
// start-up early, and the run goes straight to its shutdown.
#include <optional>
#include <string>

namespace kr {

// KR_STARTDELAY's milliseconds of waiting after each step (a test's slow
// start-up); 0 when unset or not a positive number.
int start_delay_ms(const std::optional<std::string>& text);

// Waits the delay, watching for a quit, and tells whether start-up goes on.
bool start_may_go_on(int delay_ms);

}  // namespace kr

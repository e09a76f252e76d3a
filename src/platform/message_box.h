#pragma once
#include <string>

namespace kr {

// An error message for the user: a modal box when a display is there and the
// run is interactive, else the text on standard error. Never blocks an
// automated run or a run without a display.
void show_error_message(const std::string& title, const std::string& text, bool automated);

}  // namespace kr

#include "capture/capture_switches.h"

#include <cstdlib>

namespace kr {

CaptureSwitches read_capture_switches() {
    CaptureSwitches s;
    if (const char* key = std::getenv("KR_GIFKEY")) s.gif_key = key;
    return s;
}

CaptureSwitches& capture_switches() {
    static CaptureSwitches switches = read_capture_switches();
    return switches;
}

}  // namespace kr

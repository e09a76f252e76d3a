/*
 * Turns environment variables into flags by presence alone, so KR_FONTLOG=0 switches its log on as
 * well.
 */
#include "ui/ui_switches.h"

#include <cstdlib>

namespace kr {

UiSwitches read_ui_switches() {
    UiSwitches s;
    s.font_log = std::getenv("KR_FONTLOG") != nullptr;
    s.anim_log = std::getenv("KR_ANIMLOG") != nullptr;
    return s;
}

UiSwitches& ui_switches() {
    static UiSwitches switches = read_ui_switches();
    return switches;
}

}  // namespace kr

/*
 * Turns the KR_ environment variables of the capture subsystem into one settings struct, read on
 * the first call of capture_switches and shared by reference afterwards, so later changes to the
 * environment go unseen.
 */
#include "capture/capture_switches.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kr {

// Text without a leading number reads as 0 and is raised to 10.
size_t clip_frame_limit(const char* text) { return text ? size_t(std::max(std::atoi(text), 10)) : 1200; }

uint64_t clip_byte_budget(const char* text) {
    // Widened before the shift, since 2048 becomes 2,147,483,648 bytes and would overflow a 32-bit
    // int; values below 64 count as 64.
    return uint64_t(text ? std::max(std::atoi(text), 64) : 1536) << 20;
}

GifEditSwitch gif_edit_switch(const char* text) {
    GifEditSwitch g;
    // Parsing stops at the first mismatch: "100:5" sets frame and start, and the other fields keep
    // their defaults.
    std::sscanf(text, "%d:%d:%d:%d:%d:%d", &g.frame, &g.start, &g.end, &g.preset, &g.scale, &g.step);
    return g;
}

CaptureSwitches read_capture_switches() {
    CaptureSwitches s;
    if (const char* key = std::getenv("KR_GIFKEY")) s.gif_key = key;
    s.clip_frames = clip_frame_limit(std::getenv("KR_CLIP_FRAMES"));
    s.clip_budget = clip_byte_budget(std::getenv("KR_CLIP_MB"));
    // Presence alone counts, so KR_CLIP_ON=0 switches it on too.
    s.clip_on = std::getenv("KR_CLIP_ON") != nullptr;
    s.no_clip = std::getenv("KR_NO_CLIP") != nullptr;
    s.clip_log = std::getenv("KR_CLIP_LOG") != nullptr;
    if (const char* at = std::getenv("KR_CLIPTEST")) s.clip_test = std::atoi(at);
    if (const char* edit = std::getenv("KR_GIFEDIT")) s.gif_edit = gif_edit_switch(edit);
    if (const char* dither = std::getenv("KR_GIFDITHER")) s.gif_dither = std::atoi(dither);
    s.gif_compare = std::getenv("KR_GIFCOMPARE") != nullptr;
    if (const char* close = std::getenv("KR_GIFEDIT_CLOSE")) s.gif_edit_close = std::atoi(close);
    return s;
}

CaptureSwitches& capture_switches() {
    static CaptureSwitches switches = read_capture_switches();
    return switches;
}

}  // namespace kr

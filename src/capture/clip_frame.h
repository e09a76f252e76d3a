#pragma once
// One captured picture of the clip ring: its capture data and its pixels,
// compressed. Pixels are 4 bytes each in the byte order blue, green, red,
// alpha, rows top to bottom without gaps; the alpha byte is never used.
#include <array>
#include <cstdint>
#include <vector>

namespace kr {

// What the engine knew of a frame when it captured it.
struct ClipFrameInfo {
    int32_t frame = 0;               // the frame loop's frame number
    int32_t view_x = 0, view_y = 0;  // world cell of the view window's top-left corner
    double player_x = 0, player_y = 0;  // the player's world position
    double ms = 0;                      // milliseconds since the run clock started
    float scale = 1.0f;                 // frame pixels per world cell
    float player_frame_x = 0, player_frame_y = 0;  // the player in the frame's own pixels
};

// A rectangle of a frame's pixels.
struct ClipCrop {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// The clip editor's size presets 1 to 5 in world cells; preset 0 is the whole frame.
struct ClipPresetSize {
    int32_t width = 0, height = 0;
};
ClipPresetSize clip_preset_size(int32_t preset);

// Stored once and never changed, so any thread holding it may read it.
struct ClipFrame {
    int32_t width = 0, height = 0;
    ClipFrameInfo info;
    std::vector<uint8_t> data;  // one compressed buffer of width * height * 4 bytes

    // Fills out with width * height * 4 bytes of pixels; false when the
    // buffer does not decompress to exactly that size (out's content is then
    // unspecified).
    bool decompress(std::vector<uint8_t>& out) const;
    // The crop of a size preset: the preset's cells at the frame's scale,
    // centred on the player and kept inside the frame; preset 0 or below is
    // the whole frame.
    ClipCrop crop_for_preset(int32_t preset) const;
};

// The player's position in the pixels of a window of width x height that
// shows the 1024 x 576 cell view window at `scale`, centred: (player - view) x
// scale minus the crop (1024 x scale - width) / 2, and the same for y.
std::array<float, 2> player_frame_position(double player_x, double player_y, int32_t view_x, int32_t view_y,
                                           double scale, int width, int height);

}  // namespace kr

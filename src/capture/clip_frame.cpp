/*
 * Unpacks a stored frame and works out where the player and the size presets lie in a frame's
 * pixels.
 */
#include "capture/clip_frame.h"

#include <algorithm>
#include <cmath>

#include "capture/clip_codec.h"

namespace kr {

bool ClipFrame::decompress(std::vector<uint8_t>& out) const {
    const int32_t size = width * height * 4;
    out.resize(size_t(size));
    // compress_worker holds the same mutex while it compresses, so packing and unpacking take
    // turns.
    std::lock_guard lock(clip_codec_mutex);
    return blosc2_decompress(data.data(), int32_t(data.size()), out.data(), size) == size;
}

ClipPresetSize clip_preset_size(int32_t preset) {
    static constexpr ClipPresetSize kSizes[5] = {{240, 240}, {320, 180}, {320, 320}, {480, 270}, {480, 320}};
    return kSizes[std::clamp(preset, 1, 5) - 1];
}

ClipCrop ClipFrame::crop_for_preset(int32_t preset) const {
    if (preset <= 0) return {0, 0, width, height};
    const double a = info.scale > 0 ? double(info.scale) : 1.0;
    const ClipPresetSize size = clip_preset_size(preset);
    const int32_t w = std::min(width, std::max(1, int32_t(std::lround(size.width * a))));
    const int32_t h = std::min(height, std::max(1, int32_t(std::lround(size.height * a))));
    // A crop near an edge shifts instead of shrinking: 480 pixels wide around a player at x = 100
    // would start at -140 and starts at 0.
    const int32_t x = std::clamp(int32_t(std::lround(info.player_frame_x - w * 0.5)), 0, std::max(0, width - w));
    const int32_t y = std::clamp(int32_t(std::lround(info.player_frame_y - h * 0.5)), 0, std::max(0, height - h));
    return {x, y, w, h};
}

std::array<float, 2> player_frame_position(double player_x, double player_y, int32_t view_x, int32_t view_y,
                                           double scale, int width, int height) {
    // At scale 2 a 1280-pixel window cuts 384 pixels off each side; a window wider than the scaled
    // view makes this negative, which adds a margin instead.
    const double crop_x = (1024.0 * scale - width) / 2, crop_y = (576.0 * scale - height) / 2;
    return {float((player_x - view_x) * scale - crop_x), float((player_y - view_y) * scale - crop_y)};
}

}  // namespace kr

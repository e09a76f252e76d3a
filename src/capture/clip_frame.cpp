#include "capture/clip_frame.h"

#include "capture/clip_codec.h"

namespace kr {

bool ClipFrame::decompress(std::vector<uint8_t>& out) const {
    const int32_t size = width * height * 4;
    out.resize(size_t(size));
    std::lock_guard lock(clip_codec_mutex);
    return blosc2_decompress(data.data(), int32_t(data.size()), out.data(), size) == size;
}

std::array<float, 2> player_frame_position(double player_x, double player_y, int32_t view_x, int32_t view_y,
                                           double scale, int width, int height) {
    const double crop_x = (1024.0 * scale - width) / 2, crop_y = (576.0 * scale - height) / 2;
    return {float((player_x - view_x) * scale - crop_x), float((player_y - view_y) * scale - crop_y)};
}

}  // namespace kr

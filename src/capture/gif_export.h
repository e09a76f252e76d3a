#pragma once
// The clip editor's GIF export: the job its writer thread works from, and the
// box filter that takes a frame's crop to the output size.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capture/clip_frame.h"
#include "capture/gif_meta.h"

namespace kr {

struct GifExportJob {
    std::vector<std::shared_ptr<const ClipFrame>> frames;  // in display order; kept alive by the job
    std::vector<std::pair<int32_t, int32_t>> frame_list;   // (editor frame index, delay in 1/100 s) per frame
    int32_t width = 0, height = 0;                         // the output size
    int32_t size_preset = 0;
    std::string path;
    GifMeta meta;
};

// Resizes out to out_w x out_h x 3 bytes: each output pixel the truncated
// mean of its box of the crop (x, y, w, h) of the frame's 4-byte pixels
// (stride in pixels), red from byte 2, green byte 1, blue byte 0. A crop
// smaller than the output repeats its pixels.
void downscale_to_rgb(const uint8_t* bgra, int32_t stride, const ClipCrop& crop, int32_t out_w, int32_t out_h,
                      std::vector<uint8_t>& out);

// The palette samples of a global-palette export of n frames: 0, s, 2s, ...
// below n with s = max(1, n / 8).
std::vector<size_t> gif_palette_samples(size_t n);

// "saved <path> (<size / 1 MiB, two decimals> MB)".
std::string gif_saved_status(const std::string& path, uint64_t size);

}  // namespace kr

#pragma once
// Animated GIF89a files that loop forever, from RGB frames of one size.

#include "capture/gif_palette.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kr {

// GIF LZW of palette indices with minimum code size 8: the code size byte,
// the data sub-blocks and the closing zero byte, appended to `out`.
void lzw_encode(const uint8_t* indices, size_t count, std::vector<uint8_t>& out);

struct GifWriter {
    std::FILE* file = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    const GifPalette* global_palette = nullptr;  // not owned
    uint64_t bytes_written = 0;
    bool write_failed = false;

    GifWriter() = default;
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;
    ~GifWriter();

    // Creates the file and writes the header, the screen descriptor, the global
    // colour table (when given) and the looping extension. False when the file
    // cannot be created.
    bool open(const std::string& path, int32_t width, int32_t height, const GifPalette* global);
    // Appends one frame of width * height RGB pixels with its delay in hundredths
    // of a second. `local` is the frame's own palette, or null for the global one;
    // `dither` is the ordered-dither strength, used only with a local palette.
    void write_frame(const uint8_t* rgb, int delay, const GifPalette* local, int dither);
    // Writes the trailer and closes the file: the file size, or 0 when any write
    // or the close failed (or no file was open).
    uint64_t finish();

private:
    void write_bytes(const std::vector<uint8_t>& bytes);

    std::vector<uint8_t> frame_bytes_;
    std::vector<uint8_t> indices_;
    std::vector<int16_t> cell_cache_;
};

}  // namespace kr

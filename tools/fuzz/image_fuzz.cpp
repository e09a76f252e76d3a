// The picture readers of game data: the input is a PNG or BMP file, read as a
// texture, as a whole bitmap (the sky's colour table), by its header alone and
// as a fire palette.
#include <cstdint>
#include <exception>
#include <vector>

#include "core/startup/fire_palette.h"
#include "data/bmp_reader.h"
#include "data/image.h"
#include "fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr int kColumns = 64;
    constexpr int kRows = 4;
    try {
        kr::Image image;
        kr::decode_png(data, size, image);
        kr::decode_bmp({data, size}, image);
        const auto wak = kr::fuzz::archive_with("data/materials_gfx/fuzz_palette.bmp", data, size);
        int width = 0;
        int height = 0;
        kr::read_png_size(*wak, "data/materials_gfx/fuzz_palette.bmp", width, height);
        std::vector<uint32_t> table(kColumns * kRows + 8);
        kr::load_fire_palette(*wak, table, "data/materials_gfx/fuzz_palette.bmp", kColumns, kRows, 8);
    } catch (const std::exception&) {
    }
    return 0;
}

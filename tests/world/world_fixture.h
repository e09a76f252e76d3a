#pragma once
// Small worlds for the tests: a biome list, a map picture drawn from a colour
// function and biome files, packed into a scratch archive.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/fixtures/scratch_archive.h"
#include "matgfx/png_encoder.h"

namespace kr::test {

struct FixtureBiome {
    std::string file;    // e.g. "data/biome/a.xml"
    uint32_t color = 0;  // 0xRRGGBB
    std::string body;    // the biome file's XML
};

inline std::vector<uint8_t> map_png(int w, int h, const std::function<uint32_t(int x, int y)>& colour) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = 0xff000000u | colour(x, y);
    return encode_png_argb(uint32_t(w), uint32_t(h), px);
}

inline std::string hex6(uint32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06x", c);
    return buf;
}

// The list at data/biome/_biomes_all.xml, the picture at the default path.
inline std::vector<WakFile> world_files(const std::vector<FixtureBiome>& biomes, const std::vector<uint8_t>& png,
                                        const std::string& list_attrs = "") {
    std::vector<WakFile> files;
    std::string list = "<BiomesToLoad " + list_attrs + ">";
    for (const FixtureBiome& b : biomes) {
        list += "<Biome biome_filename=\"" + b.file + "\" color=\"ff" + hex6(b.color) + "\"/>";
        bool seen = false;
        for (const WakFile& f : files) seen = seen || f.path == b.file;
        if (!seen) files.push_back({b.file, bytes_of(b.body)});
    }
    list += "</BiomesToLoad>";
    files.push_back({"data/biome/_biomes_all.xml", bytes_of(list)});
    if (!png.empty()) files.push_back({"data/biome_impl/biome_map.png", png});
    return files;
}

inline std::string topology(const std::string& attrs, const std::string& inner = "") {
    return "<Biome><Topology " + attrs + ">" + inner + "</Topology></Biome>";
}

}  // namespace kr::test

#pragma once
// The archive's pictures by path for the HUD, the panels and the scripts' GUI:
// each path is read once for the run (a missing or broken file too, kept as an
// empty picture), and a picture handed out stays where it is until the cache
// goes, so callers keep the pointer in their frame records.
#include <map>
#include <string>
#include <string_view>

#include "data/image.h"

namespace kr {

class Wak;

struct UiImageCache {
    const Wak* wak = nullptr;  // none: every new path stays empty
    std::map<std::string, Image, std::less<>> images;  // by path, byte for byte
};

// The picture at the archive path, or null when it is empty (a missing file,
// one that does not decode, or the empty path, which reads nothing).
const Image* ui_image(UiImageCache& cache, std::string_view path);

}  // namespace kr

/*
 * Appends the zeroed per-frame block; its index is the size taken before the resize, the old end.
 */
#include "sky/sky_buffer.h"

#include "sky/sky_layout.h"

namespace kr {

std::vector<uint32_t> sky_buffer_words(std::vector<uint32_t> atlas) {
    if (atlas.empty()) atlas.assign(kSkyEmptyAtlasWords, 0);
    const uint32_t block = uint32_t(atlas.size());
    atlas[kSkyBlockWord] = block;
    atlas.resize(atlas.size() + kSkyBlockWords, 0);
    return atlas;
}

}  // namespace kr

/*
 * Looks pictures up by path, loading each on its first request and returning null for an entry
 * narrower than one pixel.
 */
#include "ui/ui_image.h"

namespace kr {

const Image* ui_image(UiImageCache& cache, std::string_view path) {
    auto it = cache.images.find(path);
    if (it == cache.images.end()) {
        Image image;
        if (!path.empty() && cache.wak) image = load_image_argb(*cache.wak, path);
        it = cache.images.emplace(std::string(path), std::move(image)).first;
    }
    return it->second.width >= 1 ? &it->second : nullptr;
}

}  // namespace kr

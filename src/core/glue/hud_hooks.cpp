/*
 * Gives scripts a picture's width and height through the UI image cache.
 */
#include "core/glue/hud_hooks.h"

#include "entities/entity_host_hooks.h"
#include "ui/ui_image.h"

namespace kr {

void attach_hud_hooks(UiImageCache& images, EntityHostHooks& hooks) {
    hooks.image_dimensions = [&images](const std::string& file, double& w, double& h) {
        const Image* image = ui_image(images, file);
        // An unknown picture returns false and leaves w and h untouched.
        if (!image) return false;
        w = image->width;
        h = image->height;
        return true;
    };
}

}  // namespace kr

#pragma once
// The entity world's picture services: the pixel size of an archive PNG from
// its header (each path looked at once for the run), the re-skinning of an
// item's GPU sprite from its SpriteComponent, and the short-lived sprite
// entity of GameCreateSpriteForXFrames.
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace kr {

class Wak;
class EntityRuntime;
class GpuEntityTable;
class IEntityWorld;
struct UiImageCache;

// Picture sizes by the caller's path, byte for byte; a missing or unreadable file is (0, 0).
struct PngSizeCache {
    std::map<std::string, std::pair<int, int>, std::less<>> sizes;
};

// True when the file's header gives a picture of at least 1 x 1, which width and height then hold. The
// header check is the PNG decoder's, so a short or damaged header answers false.
bool png_image_size(PngSizeCache& cache, const Wak& wak, const std::string& path, int& width, int& height);

// An item's first SpriteComponent re-skins the first sprite record of its slot (above 0) with its
// image_file, rect_animation and rounded offsets; with upload, upload_body_image then sends the record
// and the new atlas words. Nothing for an entity without an AbilityComponent or an image_file.
void refresh_item_sprite(EntityRuntime& world, GpuEntityTable& table,
                         const std::function<void(int slot)>& upload_body_image, int entity, bool upload);

// A new entity at (x, y) that shows the picture for max(1, frames) ticks; centred moves the offsets by
// half the picture's size.
void create_sprite_for_frames(IEntityWorld& world, UiImageCache& images, const std::string& file, double x, double y,
                              bool centred, double offset_x, double offset_y, int frames, bool emissive);

}  // namespace kr

#pragma once
// The scripts' measures of the HUD's pictures: a picture's size in texels
// through the UI picture cache.
namespace kr {

struct EntityHostHooks;
struct UiImageCache;

void attach_hud_hooks(UiImageCache& images, EntityHostHooks& hooks);

}  // namespace kr

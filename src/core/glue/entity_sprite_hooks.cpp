/*
 * Installs two sprite services: the refresh of an item's picture, stored in the GPU slots, and the
 * creation of short-lived sprites, stored in the world's hooks. It must run after
 * attach_entity_slot_hooks, which creates the slots and whose spawn callback calls the refresh.
 */
#include "core/glue/entity_sprite_hooks.h"

#include "core/loop/entity_world_state.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"
#include "ui/entity_sprite_hooks.h"

namespace kr {

void attach_entity_sprite_hooks(EntityWorldState& entities, UiImageCache& images) {
    if (!entities.gpu_slots || !entities.world) return;
    EntityRuntime& world = *entities.world;
    entities.gpu_slots->refresh_entity_sprites = [&world, &entities](int entity, bool upload) {
        // The table and upload_body_image are reached through the entity state at each call, so a
        // later change to either is seen.
        refresh_item_sprite(world, *entities.table, entities.upload_body_image, entity, upload);
    };
    world.hooks.create_sprite_for_frames = [&world, &images](const std::string& file, double x, double y,
                                                             bool centred, double offset_x, double offset_y,
                                                             int frames, bool emissive) {
        create_sprite_for_frames(world, images, file, x, y, centred, offset_x, offset_y, frames, emissive);
    };
}

}  // namespace kr

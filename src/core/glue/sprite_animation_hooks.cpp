/*
 * Creates the sprite hotspots and animations and wires them to the entities and to the audio.
 * Entities start animations through play_entity_animation, while the entity-audio pass reads the
 * animation queue and calls back for events and the walk animation. The entity state owns both
 * objects and the closures keep plain references, so a replaced SpriteAnimations needs this run
 * again.
 */
#include "core/glue/sprite_animation_hooks.h"

#include <memory>

#include "audio/sounds/audio_state.h"
#include "behaviours/behaviour_switches.h"
#include "core/loop/entity_world_state.h"
#include "entities/entity_runtime.h"
#include "ui/sprite_animations.h"
#include "ui/sprite_hotspots.h"
#include "ui/ui_switches.h"

namespace kr {

void attach_sprite_animation_hooks(EntityWorldState& entities, AudioState& audio, const Wak& wak) {
    // Made before the check below, so hotspots exist even without GPU slots or an entity world.
    entities.hotspots = std::make_unique<SpriteHotspots>(&wak);
    if (!entities.gpu_slots || !entities.world) return;
    SpriteAnimations& animations = *(entities.animations = std::make_unique<SpriteAnimations>(&wak));
    animations.ai_log = behaviour_switches().ai_log;
    animations.anim_log = ui_switches().anim_log;
    GpuSlots& slots = *entities.gpu_slots;
    EntityUploads& uploads = entities.uploads;
    entities.play_entity_animation = [&animations, &slots, &uploads](int entity, int slot, const std::string& name,
                                                                     int tick, bool looping) {
        return play_entity_animation(animations, slots, uploads, entity, slot, name, tick, looping);
    };
    EntityRuntime& world = *entities.world;
    if (audio.animation_sounds)
        animations.play_event = [&sounds = *audio.animation_sounds](int entity, int slot, const SpriteAnimEvent& e) {
            play_animation_event_sound(sounds, entity, slot, e);
        };
    if (!audio.entity_audio_pass) return;
    EntityAudioContext& pass = *audio.entity_audio_pass;
    // The pass gets the queue's address, not a copy, so it sees events queued later.
    pass.queued_events = &animations.queue;
    pass.fire_animation_events = [&animations, &world](int entity, int slot, const std::string& name) {
        fire_animation_events(animations, world, entity, slot, name);
    };
    pass.walk_animation = [&animations, &world](int entity) {
        return entity_animation(animations, world, entity, "walk");
    };
}

}  // namespace kr

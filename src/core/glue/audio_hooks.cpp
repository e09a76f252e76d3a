/*
 * Sets up the sounds of entities in two steps that build on each other inside AudioState. The
 * first makes the entity sound context and points the runtime's callbacks and the spawn hook at
 * it; the second makes the animation context over that one and the tick's audio pass over both.
 * The second does nothing until the first has filled entity_sounds, so the order of the calls
 * matters. The lambdas keep references to the contexts held in AudioState, which therefore has to
 * stay in place as long as the hooks are set.
 */
#include "core/glue/audio_hooks.h"

#include "audio/audio_switches.h"
#include "audio/sounds/audio_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/view_state.h"
#include "core/loop/world_state.h"
#include "core/recording/last_read_backs.h"
#include "entities/entity_def.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "gpu/gpu_buffers.h"
#include "spells/frame/projectile_state.h"
#include "spells/projectile_system.h"
#include "spells/projectile_types.h"

namespace kr {

namespace {

constexpr unsigned kAnimationSoundSeed = 20823;

}  // namespace

void attach_audio_hooks(AudioState& audio, EntityWorldState& entities, const WorldState& world, const ViewState& view,
                        const MappedBuffers& mapped, const SimulationFrame& sim) {
    if (!entities.world) return;
    EntityRuntime& runtime = *entities.world;
    const EntitySoundContext& sounds = audio.entity_sounds.emplace(EntitySoundContext{
        audio.client, audio.loops, &runtime,
        [&runtime, &entities, &mapped, &sim](int entity) {
            // The read-backs are fetched anew for each question instead of being captured once, so
            // the position follows the frames.
            return entity_world_position(runtime, last_read_backs(mapped, sim, entities.slots), entity);
        },
        view.view_x, view.view_y, world.spawns.streaming_kill, audio_switches().debug});
    RuntimeCallbacks& callbacks = runtime.callbacks;
    callbacks.play_entity_sound = [&sounds](int entity, const std::string& event) {
        play_entity_audio_event(sounds, entity, event);
    };
    callbacks.play_entity_sound_loop = [&sounds](int entity, const std::string& tag, double a, double b) {
        set_tagged_audio_loops_hook(sounds, entity, tag, a, b);
    };
    // The bank names no folder of ours: the event alone is played.
    callbacks.play_sound_at = [&client = audio.client](const std::string&, const std::string& event, double x,
                                                       double y) {
        client.play_event(event, float(x), float(y), 1.0f);
    };
    entities.spawn_set_up.preceding_hook = [&sounds](int entity) { on_entity_spawned_audio(sounds, entity); };
}

void attach_entity_audio_pass(AudioState& audio, EntityWorldState& entities, const MappedBuffers& mapped,
                              const SimulationFrame& sim, const MaterialTable* materials,
                              const AudioMaterialRelations& relations, const ProjectileState& projectiles) {
    if (!audio.entity_sounds) return;
    // The fixed seed starts the generator from the same state at each attachment, so the same
    // series of draws gives the same picks.
    audio.animation_rng.seed(kAnimationSoundSeed);
    const AnimationSoundContext& animation = audio.animation_sounds.emplace(AnimationSoundContext{
        *audio.entity_sounds, [&entities, &mapped, &sim] { return last_read_backs(mapped, sim, entities.slots); },
        static_cast<const float*>(mapped.ctrlPtr), materials, relations, audio.animation_rng});
    EntityAudioContext& pass = audio.entity_audio_pass.emplace(
        EntityAudioContext{animation, audio.entity_audio, entities.slot_entities, entities.player_present});
    // Finds a projectile type's sound roots, from the cache first, then from the definition of its
    // entity file. While the system, the kind or the entity table is lacking it returns null and
    // stores nothing, so a later call tries again. A known kind without a definition stores an
    // empty list, which ends the search for that type.
    pass.launch_sound_roots = [&audio, &entities, &projectiles](int type) -> const std::vector<std::string>* {
        const auto known = audio.launch_sounds.find(type);
        if (known != audio.launch_sounds.end()) return &known->second;
        const ProjectileKind* kind = projectiles.system ? projectiles.system->types().kind_of_type(type) : nullptr;
        if (!kind || !entities.table) return nullptr;
        const EntityDef* def = entities.table->defs.get(kind->file);
        return &audio.launch_sounds.emplace(type, def ? def->audio_event_roots() : std::vector<std::string>{})
                    .first->second;
    };
    entities.host_passes.update_entity_audio = [&pass] { update_entity_audio(pass); };
}

}  // namespace kr

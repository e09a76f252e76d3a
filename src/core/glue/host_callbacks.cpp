/*
 * Connects the engine's services by calling the attach functions in dependency order. The calls
 * that can do without an entity world come first, including the one that creates the GPU slots;
 * after the early return the rest rely on both the world and those slots. Most closures refer back
 * into the Engine, so it must stay at its address while hooks can run. Pointers taken with get()
 * are fixed at this moment, which is why the services behind them have to be created beforehand.
 */
#include "core/glue/host_callbacks.h"

#include "behaviours/status_effects.h"
#include "core/glue/area_count_hooks.h"
#include "core/glue/audio_hooks.h"
#include "core/glue/bleeding_hooks.h"
#include "core/glue/body_damage_hooks.h"
#include "core/glue/body_hooks.h"
#include "core/glue/burning_body_hooks.h"
#include "core/glue/camera_hooks.h"
#include "core/glue/cell_hooks.h"
#include "core/glue/core_callback_hooks.h"
#include "core/glue/entity_slot_hooks.h"
#include "core/glue/entity_sprite_hooks.h"
#include "core/glue/input_hooks.h"
#include "core/glue/hud_hooks.h"
#include "core/glue/inventory_drop_hooks.h"
#include "core/glue/item_hooks.h"
#include "core/glue/item_image_hooks.h"
#include "core/glue/joint_hooks.h"
#include "core/glue/kill_hooks.h"
#include "core/glue/lua_host_hooks.h"
#include "core/glue/material_conversion_hooks.h"
#include "core/glue/music_hooks.h"
#include "core/glue/particle_hooks.h"
#include "core/glue/player_hooks.h"
#include "core/glue/polymorph_hooks.h"
#include "core/glue/projectile_effect_hooks.h"
#include "core/glue/region_hooks.h"
#include "core/glue/rigid_body_hooks.h"
#include "core/glue/script_damage_hooks.h"
#include "core/glue/ranged_shot_hooks.h"
#include "core/glue/shared_hooks.h"
#include "core/glue/sprite_animation_hooks.h"
#include "core/glue/status_hooks.h"
#include "core/glue/teleport_hooks.h"
#include "core/glue/twin_hooks.h"
#include "core/glue/window_view.h"
#include "core/glue/world_cell_hooks.h"
#include "core/loop/engine_state.h"
#include "core/loop/window_input.h"
#include "entities/entity_runtime.h"

namespace kr {

void install_host_callbacks(Engine& e) {
    attach_region_hooks(e.world, e.frame, *e.g, e.mapped, e.entities.world.get());
    // The spawn callback passes spawn_set_up on, so the gun has to be in it before the first
    // entity spawns.
    e.entities.spawn_set_up.gun = e.player.gun.get();
    // Creates entities.gpu_slots when there is a world. It must precede the core callbacks, the
    // sprite hooks and the item hooks, which take or test that pointer as they are attached.
    attach_entity_slot_hooks(e.entities, e.frame, e.mapped, e.physics.make_rigid);
    attach_ranged_shot_hooks(e.entities, e.projectiles);
    // Calls that take the table by reference are guarded, so a missing table leaves their hooks
    // uninstalled.
    if (e.materials.table) attach_bleeding_hooks(e.entities, *e.materials.table, e.mapped, e.view);
    if (e.materials.table) attach_rigid_body_hooks(e.physics, e.entities, *e.materials.table, *e.g);
    // The view is a local that ends with this function, so a hook that needs it later has to
    // capture a copy, as the cell and core callbacks do.
    const WindowView window{e.frame.sim, e.mapped, e.view, e.materials};
    // The gun and sprite pointers are read once here. If either is null now, its callbacks are not
    // installed, and creating the service later does not add them.
    attach_core_callbacks(window,
                          {.wak = *e.wak,
                           .sprites = e.projectiles.sprites.get(),
                           .edits = e.frame.cell_edits,
                           .tick = e.frame.clock.tick,
                           .slots = e.entities.gpu_slots.get(),
                           .gun = e.player.gun.get(),
                           .danger = &e.entities.material_danger_bytes},
                          e.callbacks);
    attach_area_count_hooks(window, e.world.store, e.callbacks);
    attach_polymorph_hooks(e.entities, *e.wak);
    // Belongs to the core callbacks, not to the world's hooks, so it is attached before the world
    // test and receives a world pointer that may be null.
    if (e.materials.table)
        attach_teleport_hooks({.entities = e.entities,
                               .materials = *e.materials.table,
                               .world = e.world,
                               .g = *e.g,
                               .mapped = e.mapped,
                               .frame_pc = e.frame.pc,
                               .player = {e.view, e.frame.sim, static_cast<float*>(e.mapped.ctrlPtr),
                                          e.entities.world.get()},
                               .audio = &e.audio},
                              e.callbacks);
    // Everything below dereferences the world or fills its hooks and callbacks.
    if (!e.entities.world) return;
    EntityRuntime& world = *e.entities.world;
    attach_audio_hooks(e.audio, e.entities, e.world, e.view, e.mapped, e.frame.sim);
    attach_entity_audio_pass(e.audio, e.entities, e.mapped, e.frame.sim, e.materials.table.get(), e.material_relations,
                             e.projectiles);
    attach_sprite_animation_hooks(e.entities, e.audio, *e.wak);
    // Fills the sprite refresh that the spawn callback from attach_entity_slot_hooks looks for.
    attach_entity_sprite_hooks(e.entities, e.hud.images);
    // Must exist by now. The destroyed-entity closure below keeps a reference to it, so it has to
    // live as long as the world's callbacks.
    const EntitySoundContext& sounds = *e.audio.entity_sounds;
    attach_music_hooks(e.audio, e.entities, e.world, e.mapped, e.frame.sim, e.materials.table.get());
    attach_input_hooks(e.frame, world.hooks);
    // Shares its edit list with the core callbacks, under a different cap. With 100 records in the
    // list, ignite_cell and splash_material already drop theirs at 64, while ignite_at goes on
    // adding until 250.
    attach_cell_hooks(window, e.world, e.frame.cell_edits, world.hooks, world.callbacks);
    attach_world_cell_hooks({e.frame, e.view, e.world, e.materials, *e.g, e.mapped, e.entities.rng}, world);
    attach_particle_hooks({e.projectiles.fx, e.mapped, e.materials.table.get(), e.entities.rng, e.frame.uploads.context,
                           e.g->fxState},
                          world.hooks);
    if (e.materials.table) attach_material_conversion_hooks(*e.materials.table, e.world, e.entities);
    if (e.entities.statuses) attach_status_hooks(*e.entities.statuses, e.entities.rng, world.hooks);
    attach_script_damage_hooks(e.entities, sounds);
    attach_joint_hooks(e.physics, world.callbacks);
    attach_camera_hooks(e.view, window_input(), {e.frame.uploads.context, e.g->fxCtl}, e.hud.assets.font_pixel_white,
                        world.hooks, world.callbacks);
    attach_hud_hooks(e.hud.images, world.hooks);
    attach_item_image_hooks(e.hud, e.entities, e.player, e.materials.table.get(), *e.wak);
    // The slots cannot be null here: attach_entity_slot_hooks made them for any world, and the
    // return above has dealt with a missing one.
    attach_player_hooks(*e.entities.gpu_slots, world.hooks);
    // Sets release_item_to_world, which the drop hooks attached next refer to by reference.
    attach_item_hooks(e.entities, e.player, e.frame, e.audio.client);
    attach_inventory_drop_hooks(e.entities);
    attach_body_hooks(e.physics, e.entities, world);
    if (e.materials.table) attach_death_hooks(e.physics, e.entities, *e.materials.table, *e.wak, &sounds);
    attach_burning_body_hooks(e.physics, e.entities, e.materials, *e.g, e.options.automated());
    if (e.materials.table)
        attach_body_damage_hooks(
            {e.physics, e.entities, *e.materials.table, e.frame, *e.g, e.projectiles.fx, e.world, window});
    attach_twin_hooks(e.projectiles, e.entities, e.frame, e.mapped, *e.g, window);
    // Passes the kill chain its links for twins, sound and explosions, together with the world's
    // callbacks that the earlier calls have filled.
    chain_kill_hooks(world, {e.projectiles.twins, e.frame.sim, e.mapped, e.frame.uploads.context, e.g->fxState},
                     {.twin_death =
                          [&effects = e.projectiles.twin_effects](const ProjectileTwin& twin, double x, double y) {
                              // Tested at each death, not when attached, so the effect may be
                              // filled in later or stay empty.
                              if (effects.twin_death) effects.twin_death(twin, x, y);
                          },
                      .destroyed_audio = [&sounds](int entity) { on_entity_destroyed_audio(sounds, entity); },
                      .death_explosions = death_explosion_link(e.projectiles, world),
                      .quiet_entity = &e.entities.quiet_kill},
                     world.callbacks);
    attach_projectile_effect_hooks({e.projectiles, e.entities, e.player, e.frame, e.gpu_events, e.physics,
                                    e.materials.table.get(), *e.g, window, &sounds});
    attach_lua_host_hooks(window, *e.entities.lua);
    // Runs last because it takes both sets of members, which the calls above have filled by then.
    attach_shared_hooks(world.callbacks, world.hooks);
}

}  // namespace kr

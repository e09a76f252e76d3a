#pragma once
// The script side of the entities: the world seed holder, the entity world's
// Lua host and the entity world itself, the GPU entity slots they mirror, and
// the engine's shared random engine of the per-tick logic.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "behaviours/ai_probes.h"
#include "behaviours/bleeding.h"
#include "behaviours/creature_state.h"
#include "behaviours/damage_events.h"
#include "behaviours/deaths.h"
#include "behaviours/electricity.h"
#include "behaviours/entity_slot_uploads.h"
#include "behaviours/gpu_mirror.h"
#include "behaviours/move_animations.h"
#include "behaviours/parking.h"
#include "behaviours/npc_held_items.h"
#include "behaviours/pick_up_state.h"
#include "behaviours/polymorph.h"
#include "behaviours/player_life.h"
#include "behaviours/released_item.h"
#include "behaviours/path_grid.h"
#include "behaviours/spawned_entity_slot.h"
#include "behaviours/teleport_effects.h"
#include "core/stages/entity_host_pass_state.h"
#include "core/stages/game_effect_pass_state.h"
#include "entities/script_damage_hook.h"
#include "lua/seed_state.h"
#include "ui/entity_sprite_hooks.h"

namespace kr {

class LuaHost;
class EntityRuntime;
class GpuEntityTable;
class StatusEffects;
class SpriteAnimations;
class SpriteHotspots;
struct ItemRules;

struct EntityWorldState {
    std::unique_ptr<GpuEntityTable> table;  // the GPU entity slots, their sprites and lights
    SeedState seed;
    std::unique_ptr<LuaHost> lua;
    std::unique_ptr<EntityRuntime> world;
    bool player_present = false;     // slot 0 of the GPU entity table holds the player
    uint32_t slots = 0;              // GPU entity slots in use
    std::vector<int> slot_entities;  // entity id per GPU slot (kEntitySlots), 0 = none
    // Per-slot marks that a slot died, read and cleared by later steps of the frame.
    std::array<std::vector<uint8_t>, 2> kill_marks;
    std::vector<float> slot_hp;  // per-slot hit points the frame logic keeps
    int attacker = 0;            // the current attacker word stamped into hit records
    EntityUploads uploads;
    std::unique_ptr<GpuSlots> gpu_slots;  // what the slot hooks reach, made with the hooks
    SpawnSetUpState spawn_set_up;         // the spawn hook's deferred projectiles and flags
    std::vector<int> deferred_kills;      // entities the tick's steps marked for killing after the game effects
    RangedShotCache ranged_shots;         // shot rows of ranged attacks, one per projectile file
    std::mt19937 rng{99};
    ScriptDamageNotes script_damage;   // the last script damage per slot
    EntityHostPassState host_passes;   // the tick's host passes: sprite refresh queue, suckers
    GameEffectPassState game_effects;  // material damage states, the player's movement emitter switches
    std::unique_ptr<StatusEffects> statuses;  // the status table: stains and ingestion per entity
    GoreState gore;                           // the world's gore of the frame and the frozen entities
    std::unique_ptr<BleedTarget> bleeding;    // what the bleeding of a hit reaches; made with the hooks
    PolymorphState polymorph;                 // the hidden creatures, the player's polymorph, polymorph_rng
    std::unique_ptr<PolymorphTarget> polymorphs;  // what the polymorph effects reach; made with the hooks
    TeleportBlockTable teleport_blocks;           // which materials block a teleport
    std::mt19937 teleport_rng{2115932231u};
    std::unique_ptr<TeleportTarget> teleports;  // what the teleport effects reach; made with the hooks
    PickUpState pick_up;                // the refused purchase's text, the pending wand, the logged items
    NpcHeldItems npc_held_items;        // the items NPCs hold
    ReleaseItem release_item_to_world;  // an item back into the world; empty until the item hooks
    std::unique_ptr<ItemRules> item_rules;  // the pick-up rules the item hooks reach
    PathGrid path_grid;                // the creatures' navigation grid, one for the run
    MaterialDangerBytes material_danger_bytes;  // danger bits per material, read with the grid
    ParkingState parking;              // far entities parked, with their park modes
    ElectricityState electricity;      // marked cells, the walkers' generator, the conductive materials
    PlayerLife life;                   // the player's max hp on the GPU and the death countdown
    DamageEventState damage_events;    // the tick's damage watches per slot and per entity
    DeathState deaths;                 // the props' damage watches and explode marks
    int quiet_kill = 0;                // the entity being killed without its sounds and death explosions
    std::map<int, int> reserved_wand_slots;  // a new wand -> the wand slot the new-wand dialog chose for it
    std::mt19937 torch_rng{99};              // drawn by the torches alone
    CreatureState creatures;                 // per slot: the creature AI's idle animation
    MoveAnimationState move_animations;      // per slot: air frames, last rise, the animation asked for
    // Plays a sprite animation on the entity's slot (an empty name: the default movement choice). Empty: no
    // animation changes.
    PlayEntityAnimation play_entity_animation = {};
    std::unique_ptr<SpriteAnimations> animations;  // the slots' animations and queued events; made with the hooks
    std::unique_ptr<SpriteHotspots> hotspots;      // the sprites' hotspot tracks; made with the hooks
    PngSizeCache image_sizes;                      // the entity world's picture sizes by path
    // The death of a creature slot the death step found dead: its sounds, drops and body. Empty: the death
    // step runs its death scripts and kills it.
    std::function<void(int slot)> handle_entity_death = {};
    // The packed sprite record and new atlas words of a slot whose body image changed. Empty before the hooks.
    std::function<void(int slot)> upload_body_image = {};

    EntityWorldState();
    EntityWorldState(const EntityWorldState&) = delete;
    EntityWorldState& operator=(const EntityWorldState&) = delete;
    ~EntityWorldState();
};

}  // namespace kr

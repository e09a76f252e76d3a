#pragma once
// The sounds no script asks for, once a tick from last frame's entity records
// compared with what the previous tick saw: due animation events, jumps and
// landings, splashes into liquid, attacks with their launch sounds, footsteps,
// the listener, the player's jetpack, breathing and wind loops, the damage
// sounds of creatures, and the loops' fades.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/sounds/animation_sounds.h"
#include "gpu/entity_table.h"

namespace kr {

// What the pass remembers of one GPU entity slot.
struct EntityAudioSlot {
    std::int32_t walk_frame = -1;    // frame of "walk" whose events played last; -1 none
    std::int32_t attack_count = -1;  // the attack stamp seen last
    bool on_ground = true;           // the ground bit seen last
    std::int32_t entity = 0;         // the entity this state belongs to
    std::int32_t air_ticks = 0;      // ticks since the slot last stood on the ground
    std::int32_t dry_ticks = 0;      // ticks since the slot was last in liquid
    std::int32_t wet_ticks = 0;      // ticks in liquid without a break
};

struct EntityAudioMemory {
    EntityAudioMemory() { hit_counters.fill(-1); }
    std::array<EntityAudioSlot, kEntitySlots> slots{};
    std::array<std::int32_t, kEntitySlots> hit_counters{};  // the hit counter seen last; -1 before the first look
    float last_flight = -1;  // the player's flight value at the previous tick
    float last_air = -1;     // the player's air fraction at the previous tick
};

struct EntityAudioContext {
    const AnimationSoundContext& animation;
    EntityAudioMemory& memory;
    const std::vector<int>& slot_entities;  // entity per slot; slot 0 is the player's
    const bool& player_present;             // slot 0 holds the player
    // The animation events waiting for their frame; null until sprite animations queue them.
    std::vector<QueuedAnimEvent>* queued_events = nullptr;
    // Plays or queues the events of the entity's named animation; empty until sprite animations exist.
    std::function<void(int entity, int slot, const std::string& animation)> fire_animation_events = {};
    // The entity's "walk" animation, null when its sprite has none; empty until sprite animations exist.
    std::function<const SpriteAnimation*(int entity)> walk_animation = {};
    // The event roots of the AudioComponents of a projectile kind's entity file; null for an unknown kind.
    std::function<const std::vector<std::string>*(int kind)> launch_sound_roots = {};
};

// Does nothing without an entity world; while the host is not ready it only
// drops the queued animation events whose tick has come.
void update_entity_audio(const EntityAudioContext& c);

// Takes each queued event whose tick has come out of the queue and, with
// `play`, hands it to play_animation_event_sound while its entity lives;
// later events keep their order.
void play_due_animation_events(const AnimationSoundContext& c, std::vector<QueuedAnimEvent>& queue, bool play);

}  // namespace kr

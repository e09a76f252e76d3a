/*
 * Turns the difference between last frame's entity records and the remembered state of each slot
 * into sounds. update_entity_audio drives it: queued events that are due go first, then a walk
 * over the creature slots for movement, the listener, the player's loops, a second walk for
 * damage, and the loop fades at the end. EntityAudioMemory carries the state from tick to tick, so
 * a step compares with the old value before it stores the new one.
 */
#include "audio/sounds/entity_audio_pass.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_client.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/read_back_record.h"
#include "gpu/ctrl_record.h"

namespace kr {

namespace {

constexpr float kJumpSpeedBelow = -0.2f;  // pixels a tick, upwards
constexpr int kLandingAirTicks = 8;
constexpr int kSplashDryTicks = 15;
constexpr float kSplashSpeedAbove = 40;  // pixels a second
constexpr float kFootstepSpeedAbove = 0.08f;
constexpr float kWindFromSpeedShare = 0.25f;
constexpr int kRangedAttack = 2;
constexpr const char* kSplashEvent = "event:/materials/liquid_splash_player";

// The stamp fills bits 4 to 27 and the attack kind bits 0 to 3, so a word of 0x52 is stamp 5 of
// kind 2, a ranged attack.
int attack_stamp(const EntityState& r) { return (r.rg2.w >> 4) & 0xffffff; }
// The counter sits above the eight bits of damage types; the mask also drops the sign bits that
// shifting a negative word brings in.
int hit_counter(const EntityState& r) { return (r.ex3.w >> 8) & 0xfffff; }
bool is_creature(const EntityState& r) { return r.st.x >= 1 && r.st.x <= 3; }
float speed_per_second(const EntityState& r) { return std::sqrt(r.a.z * r.a.z + r.a.w * r.a.w) * 60.0f; }

// Returns 0 when no entity is known, also for a slot past the end of the table; callers skip such
// slots.
int slot_entity(const EntityAudioContext& c, EntityRuntime& world, uint32_t slot) {
    if (slot == 0) return world.player;
    return slot < c.slot_entities.size() ? c.slot_entities[slot] : 0;
}

// The splash's strength from the entity's first enabled platforming component.
float splash_strength(EntityRuntime& world, int entity) {
    // No enabled component or an empty field counts as strength 1, while text that is no number
    // reads as 0 through atof.
    const std::vector<int> ids = world.get_components(entity, "CharacterPlatformingComponent", {}, false);
    if (ids.empty()) return 1;
    const std::string text = world.component_text_or(ids.front(), "audio_liquid_splash_intensity", {});
    return text.empty() ? 1.0f : float(std::atof(text.c_str()));
}

struct SlotLook {
    const EntityAudioContext& c;
    EntityRuntime& world;
    const EntityState& record;
    uint32_t slot;
    int entity;
    bool& splashed;  // one splash a tick for the whole world
};

void fire(const SlotLook& l, const char* animation) {
    if (l.c.fire_animation_events) l.c.fire_animation_events(l.entity, int(l.slot), animation);
}

// A jump needs the ground bit to go out while the entity moves up, so walking off a ledge stays
// silent. A landing needs 8 ticks in the air: after 7 the ground bit returns without a sound.
// on_ground is stored last because both tests need the previous tick's value.
void jumps_and_landings(const SlotLook& l, EntityAudioSlot& s, bool grounded) {
    if (s.on_ground && !grounded && l.record.a.w < kJumpSpeedBelow) fire(l, "jump_up");
    if (!grounded) {
        ++s.air_ticks;
    } else {
        if (!s.on_ground && s.air_ticks >= kLandingAirTicks) fire(l, "land");
        s.air_ticks = 0;
    }
    s.on_ground = grounded;
}

// Only the first wet tick after more than 15 dry ones can splash, so bobbing at the surface stays
// quiet. An entry that comes second in a tick is not made up later. At 100 pixels a second and
// strength 1 the intensity is 100 / 250 x 0.63 = 0.252.
void splash(const SlotLook& l, EntityAudioSlot& s, bool grounded) {
    if (!(l.record.st.w & ent_flag::in_liquid)) {
        ++s.dry_ticks;
        s.wet_ticks = 0;
        return;
    }
    ++s.wet_ticks;
    const float speed = speed_per_second(l.record);
    if (s.wet_ticks == 1 && s.dry_ticks > kSplashDryTicks && speed > kSplashSpeedAbove && l.record.a.w > 0 &&
        !grounded && !l.splashed) {
        l.splashed = true;
        AudioClient& client = l.c.animation.sounds.client;
        const std::int32_t id = client.start_event(kSplashEvent, l.record.a.x, l.record.a.y, 1.0f);
        if (id != 0) {
            client.set_event_parameter(id, "intensity", speed / 250.0f * 0.63f * splash_strength(l.world, l.entity));
            client.release_event(id);
        }
    }
    s.dry_ticks = 0;
}

void attack(const SlotLook& l, EntityAudioSlot& s) {
    const int stamp = attack_stamp(l.record);
    // Any change of the stamp counts, not just a rise, so an attack is still noticed when the 24
    // bits wrap to 0.
    if (l.slot == 0 || stamp == s.attack_count) return;
    s.attack_count = stamp;
    const bool ranged = (l.record.rg2.w & 0xf) == kRangedAttack;
    fire(l, ranged ? "attack_ranged" : "attack");
    if (!ranged || !l.c.launch_sound_roots) return;
    if (const std::vector<std::string>* roots = l.c.launch_sound_roots(l.record.rg.x))
        for (const std::string& root : *roots)
            l.c.animation.sounds.client.play_event(root + "/create", l.record.a.x, l.record.a.y + float(l.record.rg2.z),
                                                   1.0f);
}

// Standing still or leaving the ground resets walk_frame, so the first frame of the next walk
// sounds even if it is the frame heard last.
void footsteps(const SlotLook& l, EntityAudioSlot& s, bool grounded) {
    if (!grounded || std::fabs(l.record.a.z) <= kFootstepSpeedAbove) {
        s.walk_frame = -1;
        return;
    }
    const SpriteAnimation* walk = l.c.walk_animation ? l.c.walk_animation(l.entity) : nullptr;
    if (!walk) return;
    // The slot number shifts the phase, so creatures sharing an animation do not all step
    // together. At tick 100 with a wait of 6, slot 3 and 6 frames: 100 / 6 = 16, 16 + 3 = 19, 19 %
    // 6 = 1. The max calls keep a zero wait or count from dividing by zero.
    const int frame = (l.world.frame_number() / std::max(walk->frame_wait, 1) + int(l.slot)) %
                      std::max(walk->frame_count, 1);
    if (frame == s.walk_frame) return;
    for (const SpriteAnimEvent& event : walk->events)
        if (event.frame == frame) play_animation_event_sound(l.c.animation, l.entity, int(l.slot), event);
    s.walk_frame = frame;
}

void creature_movement(const EntityAudioContext& c, EntityRuntime& world, const ReadBacks& reads, uint32_t used) {
    bool splashed = false;
    for (uint32_t slot = 0; slot < used; ++slot) {
        const EntityState* record = read_back_record(reads, slot);
        if (!record || !is_creature(*record) || (record->st.w & ent_flag::freed)) continue;
        const int entity = slot_entity(c, world, slot);
        if (entity == 0) continue;
        const bool grounded = record->st.w & ent_flag::grounded;
        EntityAudioSlot& s = c.memory.slots[slot];
        // A new entity in the slot starts from its own current stamp and ground bit, so it does
        // not sound an attack or landing inherited from the previous one. With dry_ticks at 0, one
        // that appears in liquid does not splash.
        if (s.entity != entity) s = EntityAudioSlot{-1, attack_stamp(*record), grounded, entity, 0, 0, 0};
        const SlotLook look{c, world, *record, slot, entity, splashed};
        jumps_and_landings(look, s, grounded);
        splash(look, s, grounded);
        attack(look, s);
        footsteps(look, s, grounded);
    }
}

void place_listener(const EntityAudioContext& c, EntityRuntime& world) {
    const std::vector<int> listeners = world.entities_with_component("AudioListenerComponent");
    if (listeners.empty()) return;
    const int entity = listeners.front();
    const EntitySoundContext& sounds = c.animation.sounds;
    const WorldPoint at = sounds.position(entity);
    float z = 0;
    // With several enabled components the last one's z wins.
    for (int id : world.get_components(entity, "AudioListenerComponent", {}, false))
        z = float(world.component_number_or(id, "z", 0.0));
    sounds.client.set_listener(float(at.x), float(at.y), z);
}

// Each call to set_tagged_audio_loops puts the volume back to 1; a loop that is no longer asked
// for is left to fade_audio_loops. The -1 in last_flight and last_air keeps the first tick from
// comparing with nothing.
void player_loops(const EntityAudioContext& c, EntityRuntime& world, const ReadBacks& reads) {
    const float* ctrl = c.animation.ctrl;
    if (!c.player_present || world.player == 0 || !ctrl) return;
    const EntitySoundContext& sounds = c.animation.sounds;
    EntityAudioMemory& m = c.memory;
    const EntityState* player = read_back_record(reads, 0);
    const float flight = ctrl[kCtrlPlayerFlight];
    if (m.last_flight >= 0 && flight < m.last_flight) set_tagged_audio_loops(sounds, "sound_jetpack", flight, 1.0f);
    m.last_flight = flight;
    const float air = ctrl[kCtrlPlayerAir];
    // Air that stays level below 1 counts too, so the loop goes on once the air has run out. At
    // 0.3 air the intensity is 0.7.
    if (m.last_air >= 0 && air < 1 && air <= m.last_air) {
        const bool in_liquid = player && (player->st.w & ent_flag::in_liquid);
        set_tagged_audio_loops(sounds, in_liquid ? "sound_underwater" : "sound_suffocating", 1 - air, 1.0f);
    }
    m.last_air = air;
    float wind = 0;
    if (player) {
        // Both speeds are per second. Wind begins above a quarter of the limit, at sqrt(0.25) =
        // 0.5, and reaches 1 at the limit; on the ground it is 0.
        const float speed = speed_per_second(*player), limit = player->hp.z * 60.0f;
        if (limit > 0 && speed > kWindFromSpeedShare * limit && !(player->st.w & ent_flag::grounded))
            wind = std::sqrt(speed / limit);
    }
    set_tagged_audio_loops(sounds, "sound_air_whoosh", wind, 0.0f);
}

// One hit gives one sound: with several type bits set, explosion comes before projectile and
// projectile before melee.
const char* damage_event(int word) {
    if (word & kDamageTypeExplosion) return "damage/explosion";
    if (word & kDamageTypeProjectile) return "damage/projectile";
    if (word & kDamageTypeMelee) return "damage/melee";
    return nullptr;
}

void damage_sounds(const EntityAudioContext& c, EntityRuntime& world, const ReadBacks& reads, uint32_t used) {
    for (uint32_t slot = 0; slot < used; ++slot) {
        const EntityState* record = read_back_record(reads, slot);
        if (!record || !is_creature(*record)) continue;
        const int counter = hit_counter(*record);
        std::int32_t& last = c.memory.hit_counters[slot];
        if (counter == last) continue;
        const std::int32_t before = last;
        last = counter;
        // The counter is stored before this test, so the first look at a slot just records it and
        // old hits stay silent.
        if (before < 0 || record->ex3.w == 0) continue;
        const char* name = damage_event(record->ex3.w & 0xff);
        const int entity = slot_entity(c, world, slot);
        if (name && entity != 0) play_entity_audio_event(c.animation.sounds, entity, name);
    }
}

}  // namespace

// Due events leave the queue whether or not they are played, and an event due exactly now counts
// as due.
void play_due_animation_events(const AnimationSoundContext& c, std::vector<QueuedAnimEvent>& queue, bool play) {
    if (!c.sounds.world) return;
    EntityRuntime& world = *c.sounds.world;
    const int now = world.frame_number();
    std::vector<QueuedAnimEvent> due, later;
    for (QueuedAnimEvent& q : queue) (q.due_tick > now ? later : due).push_back(std::move(q));
    queue = std::move(later);
    if (!play) return;
    for (const QueuedAnimEvent& q : due)
        if (world.is_alive(q.entity)) play_animation_event_sound(c, q.entity, q.slot, q.event);
}

void update_entity_audio(const EntityAudioContext& c) {
    const EntitySoundContext& sounds = c.animation.sounds;
    if (!sounds.world) return;
    // Without the host the due events go unheard: kept, they would pile up
    // for as long as it stays away and then play late all at once.
    const bool ready = sounds.client.is_ready();
    if (c.queued_events) play_due_animation_events(c.animation, *c.queued_events, ready);
    if (!ready) return;
    EntityRuntime& world = *sounds.world;
    const ReadBacks reads = c.animation.reads();
    // The clamp keeps slot numbers inside the fixed arrays of EntityAudioMemory.
    const uint32_t used = std::min(reads.entity_slots, kEntitySlots);
    creature_movement(c, world, reads, used);
    place_listener(c, world);
    player_loops(c, world, reads);
    damage_sounds(c, world, reads, used);
    // Fading comes last, so a loop refreshed in this tick loses one step from full volume instead
    // of from its old one.
    fade_audio_loops(sounds);
}

}  // namespace kr

// First of the game effects: the effects with a behaviour of their own over
// time (invisibility, mana regeneration, farts, food poisoning, internal fire,
// blindness) on the entities and the control block.
#include "audio/sounds/audio_state.h"
#include "behaviours/effects_over_time.h"
#include "behaviours/player_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "spells/gun_runtime.h"
#include "ui/sprite_hotspots.h"

namespace kr {

void effects_over_time_pass(TickContext& tick) {
    EntityWorldState& ent = tick.entities;
    if (!ent.world || !ent.gpu_slots) return;
    EntityRuntime& world = *ent.world;
    EffectsOverTimeContext c{.slots = *ent.gpu_slots, .invisibility_hp = ent.creatures.invisibility_hp, .rng = ent.rng};
    c.statuses = ent.statuses.get();
    c.player_cast_count = tick.frame.cast.player_cast_count;
    if (const GunRuntime* gun = tick.player.gun.get()) c.held_wand = gun->equipped_wand();
    if (tick.audio)
        c.play_event = [&client = tick.audio->client](std::string_view event, float x, float y, float volume) {
            client.play_event(event, x, y, volume);
        };
    if (SpriteHotspots* hotspots = ent.hotspots.get())
        c.hotspot_position = [hotspots, &world, f = HotspotFrame{tick.reads, world.frame_number()}](
                                 int entity, const std::string& tag, double& x, double& y) {
            return entity_hotspot_position(*hotspots, world, f, entity, tag, x, y);
        };
    c.script_log = entity_switches().script_log;
    run_effects_over_time(c);
}

}  // namespace kr

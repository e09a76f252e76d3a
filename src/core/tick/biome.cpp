// The tick's biome row: the world's biome work for the view and the player,
// then the upkeep of the hidden creatures, the end of the player's polymorph
// and the teleport effects.
#include "audio/sounds/audio_state.h"
#include "behaviours/polymorph.h"
#include "behaviours/teleport_effects.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/loop/world_state.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_switches.h"
#include "gpu/ctrl_record.h"
#include "world/biome_tick.h"

namespace kr {

namespace {

constexpr double kViewCentreX = 512, kViewCentreY = 288;

}  // namespace

void biome_pass(TickContext& tick) {
    BiomeTickFrame frame;
    frame.view_centre_x = tick.view.view_x + kViewCentreX;
    frame.view_centre_y = tick.view.view_y + kViewCentreY;
    frame.frame = tick.frame.clock.tick;
    frame.player_present = tick.entities.player_present;
    if (frame.player_present) {
        frame.player_x = tick.ctrl[kCtrlPlayerX];
        frame.player_y = tick.ctrl[kCtrlPlayerY];
    }
    frame.script_log = entity_switches().script_log;
    if (tick.audio)
        frame.play_event = [&client = tick.audio->client](std::string_view event, float x, float y, float volume) {
            client.play_event(event, x, y, volume);
        };
    const BiomeMap* map = tick.world.area_gen ? &tick.world.area_gen->biome_map() : nullptr;
    run_biome_tick(tick.world.biome, map, tick.entities.world.get(), tick.entities.lua.get(), tick.reads, frame,
                   tick.frame.uploads.context);
    if (PolymorphTarget* polymorphs = tick.entities.polymorphs.get()) {
        sweep_polymorphed_creatures(*polymorphs);
        check_player_polymorph(*polymorphs);
    }
    if (TeleportTarget* teleports = tick.entities.teleports.get()) update_teleportation_effects(*teleports);
}

}  // namespace kr

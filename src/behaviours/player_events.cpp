/*
 * Turns the player counters of the control block into their effects in the entity world. Taking
 * the counters zeroes them in the block, so each report is handled once, and the taken copy is
 * then passed to the run step. A saving grace gives a message and protection; an extra life also
 * marks one respawn effect and its icon as spent; a death starts the countdown and asks for the
 * teleport.
 */
#include "behaviours/player_events.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "behaviours/grant_protection.h"
#include "entities/entity_runtime.h"

namespace kr {

namespace {

constexpr int kGraceProtectionFrames = 60;
constexpr int kExtraLifeProtectionFrames = 30;
constexpr const char* kRespawnIcon = "data/ui_gfx/perk_icons/respawn.png";
constexpr const char* kRespawnSpentIcon = "data/ui_gfx/perk_icons/respawn_spent.png";

// The word holds the bits of an integer, not a float value: a count of 1 read as a float would be
// a tiny fraction and convert to 0. Float 0 has all bits clear, so it also resets the integer.
int take_int(float& word) {
    const int v = std::bit_cast<int32_t>(word);
    word = 0;
    return v;
}

void set_text(EntityRuntime& world, int component, const char* field, const char* text) {
    world.set_component_value(component, field, LVal::string(text));
}

// The first unspent RESPAWN effect of the player is spent, and its icon shows it.
void spend_extra_life(EntityRuntime& world) {
    const int player = world.player;
    for (const ActiveGameEffect& e : world.collect_game_effects()) {
        if (e.entity != player || e.effect != "RESPAWN") continue;
        // A non-zero mCounter marks an effect as already spent; a missing one reads as "0", hence
        // unspent.
        if (std::atof(world.component_text_or(e.component, "mCounter", "0").c_str()) != 0) continue;
        set_text(world, e.component, "mCounter", "1");
        break;
    }
    for (const int child : world.get_children(player))
        for (const int icon : world.get_components(child, "UIIconComponent", "", true)) {
            // Icons already changed to the spent picture no longer match, so a second extra life
            // changes the next icon.
            if (world.component_text_or(icon, "icon_sprite_file", "") != kRespawnIcon) continue;
            set_text(world, icon, "icon_sprite_file", kRespawnSpentIcon);
            set_text(world, icon, "name", "$perk_respawn_spent");
            set_text(world, icon, "description", "$perkdesc_respawn_spent");
            return;
        }
}

}  // namespace

PlayerEventCounters take_player_event_counters(std::span<float, kCtrlWords> ctrl) {
    PlayerEventCounters c;
    // Unlike the two counters below, this one is stored as a float value and is converted, not
    // reinterpreted.
    c.deaths = int(ctrl[kCtrlPlayerDeaths]);
    ctrl[kCtrlPlayerDeaths] = 0;
    c.saving_graces = take_int(ctrl[kCtrlSavingGraces]);
    c.extra_lives = take_int(ctrl[kCtrlExtraLives]);
    return c;
}

void run_player_events(PlayerEventWorld& w, const PlayerEventCounters& c) {
    if (w.world && c.saving_graces > 0) {
        w.world->print_message("$log_gamefx_savinggrace", "", 0);
        grant_protection_all(*w.world, w.world->player, kGraceProtectionFrames);
    }
    if (w.world && c.extra_lives > 0) {
        spend_extra_life(*w.world);
        w.world->print_message("$log_gamefx_respawn", "$logdesc_gamefx_respawn", 1);
        grant_protection_all(*w.world, w.world->player, kExtraLifeProtectionFrames);
    }
    if (w.kill_log && (c.saving_graces > 0 || c.extra_lives > 0))
        std::printf("frame %d: saving grace %d, extra life %d%c", w.frame, c.saving_graces, c.extra_lives, '\n');
    // Several deaths in one report still start one countdown and one teleport.
    if (c.deaths > 0) {
        w.life.death_countdown = kDeathCountdownFrames;
        if (w.kill_log) std::printf("frame %d: the player died (respawned)%c", w.frame, '\n');
        if (w.back_to_spawn) w.back_to_spawn();
    }
}

}  // namespace kr

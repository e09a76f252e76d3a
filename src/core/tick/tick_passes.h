#pragma once
// The tick's game logic as an ordered table of passes, each in the profiler
// section that times it. A pass is src/core/tick/<pass>.cpp with
// `void <pass>_pass(TickContext&)` and one row of the table, in the order of
// the tick's rows.
#include <span>
#include <vector>

#include "capture/frame_profiler.h"
#include "core/tick/tick_context.h"

namespace kr {

// The profiler sections of the tick, in the order the tick enters them; the
// rows of one section stand together in the table.
enum class TickSection {
    game_logic,
    portals_test_hooks,
    stains,
    hp_effects,
    entity_game_effects,
    projectile_twin_sync,
    loose_ground,
    worms,
    loose_cells,
    torches,
    creature_ai,
    special_creatures,
    physics_creatures,
    scripts,
    host_passes,
    game_effects,
    kills,
    energy_shields,
    explosion_flares,
    fog_sources,
    projectile_retypes,
    materials,
    inventory_hud,
};

// The section's profiler label.
const char* label(TickSection section);

using TickPassFn = void (*)(TickContext&);

struct TickPass {
    TickSection section;  // entered before the pass
    TickPassFn run;
};

// The table, in the order the passes run.
std::span<const TickPass> tick_passes();

// Runs a table of passes in order, each inside its section; the section ids
// are looked up once per row and remembered.
class TickRunner {
public:
    explicit TickRunner(std::span<const TickPass> passes = tick_passes());
    void run(TickContext& tick, FrameProfiler& profiler);

private:
    std::span<const TickPass> passes_;
    std::vector<ProfiledStage> stages_;
};

// Whether KR_INTERACT's schedule from the tick `from` (-1: none) asks for an interaction at the tick.
bool interact_due(int tick, int from);

// The passes, in table order; the three test rows are in core/testing/.
void entity_sync_pass(TickContext& tick);  // the tick as frame number, GPU positions and hp, pick-ups, interaction
void regions_pass(TickContext& tick);               // KR_HOP, region plans, tile spawn scripts, the region ahead
void portals_pass(TickContext& tick);  // temple and material area checkers, the portal cooldown and portals
void test_switches_pass(TickContext& tick);         // the tick's test switches (KR_CONVTEST to KR_TESTFX)
void stains_pass(TickContext& tick);        // stains of the cells on the creatures, their status effects in step
void hp_effects_pass(TickContext& tick);    // regeneration, poison, radiation; oil and fire protection on burning
void game_effects_pass(TickContext& tick);  // the entities' game effects into their creature records
void projectile_twin_sync_pass(TickContext& tick);  // CPU twins follow their GPU projectiles or end with them
void loose_ground_pass(TickContext& tick);          // LooseGroundComponents loosen ground and break chunks out
void worms_pass(TickContext& tick);                 // worms swim through the ground, dragons fly their phases
void convert_hook_pass(TickContext& tick);          // KR_CONVERT: at its tick one material becomes another
void loose_cells_pass(TickContext& tick);           // loose cells that lost their hold fall as bodies
void torches_pass(TickContext& tick);               // torches go out when smothered and ignite what they touch
void world_rules_pass(TickContext& tick);           // whole-world material conversions, everything to gold
void move_animations_pass(TickContext& tick);       // walkers and flyers get the animation of their movement
void creature_ai_pass(TickContext& tick);           // creatures run their state machine and get their steering
void ghosts_pass(TickContext& tick);                // ghosts float to their targets, leashed to their homes
void fish_pass(TickContext& tick);                  // fish choose where to swim, flee and school
void limb_bosses_pass(TickContext& tick);           // limb bosses move to their goals, walk and strike
void physics_creatures_pass(TickContext& tick);     // physics creatures fly their bodies by forces and shoot
void area_damage_pass(TickContext& tick);           // area damage of the entities near the window, not twins
void gold_request_pass(TickContext& tick);          // the G key's or KR_GOLDSPAM's nugget over the player
void poll_keys_pass(TickContext& tick);             // the keys and buttons the scripts read this tick
void world_scripts_pass(TickContext& tick);         // the world callbacks of the game's and the mods' scripts
void entity_host_passes_pass(TickContext& tick);    // host-moved projectiles, children, sprites, mana, suckers
void biome_pass(TickContext& tick);                 // colour grading, biome trackers, the player's new-biome message
void sprite_respawns_pass(TickContext& tick);       // entities with sprites added at run time get a new GPU record
void effects_over_time_pass(TickContext& tick);     // invisibility, mana, farts, poisoning, internal fire, blindness
void material_damage_pass(TickContext& tick);       // creatures and props take damage from the materials around them
void particle_emitters_pass(TickContext& tick);     // effect holders', the player's and near emitters emit
void projectile_lifetimes_pass(TickContext& tick);  // script-side projectiles explode and die at their lifetime
void deferred_kills_pass(TickContext& tick);        // the tick's marked entities die, death explosions go off
void energy_shields_pass(TickContext& tick);        // energy shields recharge and reflect crossing projectiles
void explosion_flares_pass(TickContext& tick);      // queued additive one-shot sprites become flare records
void fog_sources_pass(TickContext& tick);           // fog holes and radii into matTables, the script errors
void projectile_retypes_pass(TickContext& tick);    // twins whose scripts changed their kind get a new GPU type
void electricity_pass(TickContext& tick);           // electricity over the cell window
void test_spawn_hooks_pass(TickContext& tick);      // KR_TESTSPAWN, KR_TESTSHOT
void spawned_projectiles_pass(TickContext& tick);   // projectile entities that scripts spawned are shot
void script_shots_pass(TickContext& tick);          // the shots creatures and scripts asked for become projectiles
void deferred_set_ups_pass(TickContext& tick);      // projectiles set up once the tick is done
void test_hooks_pass(TickContext& tick);     // the other test hooks of the materials step, KR_MATBOX to KR_BOMBAT
void picked_up_items_pass(TickContext& tick);  // the player's new pick-ups into the inventory
void held_slots_pass(TickContext& tick);       // the number keys and the wheel choose the slot in the hand
void inventory_pass(TickContext& tick);      // the bar and the open screen, drag and drop, tooltip, throws
void flask_actions_pass(TickContext& tick);  // the flask in the hand poured, drunk or thrown
void flask_suction_pass(TickContext& tick);  // flasks suck liquids: the one in the hand and those lying about
void polymorph_attack_pass(TickContext& tick);  // a polymorphed player's ranged attack into the shot queue
void player_cast_pass(TickContext& tick);    // the fire button fires the wand in the player's hand
void damage_events_pass(TickContext& tick);  // counted damage into hp, blocks, damage numbers, damage scripts
void deaths_pass(TickContext& tick);         // exploding props, dead creatures and props, collision explosions
void bodies_hp_messages_pass(TickContext& tick);  // bodies of dead owners, the player's hp, the screen messages

}  // namespace kr

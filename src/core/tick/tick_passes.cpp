/*
 * Fixes which passes a tick runs and in what order, and runs them under the profiler. Each row of
 * the table pairs a pass with a section, and label turns the section into the name its stage is
 * shown under. A TickRunner builds one stage per pass when it is made; run then goes through both
 * lists by the same index, entering the stage before calling the pass. The passes share their
 * state only through the TickContext.
 */
#include "core/tick/tick_passes.h"

namespace kr {

namespace {

// The rows run from top to bottom, so moving one changes what it sees. For example, poll_keys_pass
// samples the keys before world_scripts_pass, projectile_lifetimes_pass adds to the deferred kills
// before deferred_kills_pass, and picked_up_items_pass can equip a wand before player_cast_pass
// uses the gun. The section only names the time spent; it does not affect the order.
constexpr TickPass kTickPasses[] = {
    {TickSection::game_logic, entity_sync_pass},
    {TickSection::game_logic, regions_pass},
    {TickSection::portals_test_hooks, portals_pass},
    {TickSection::portals_test_hooks, test_switches_pass},
    {TickSection::stains, stains_pass},
    {TickSection::hp_effects, hp_effects_pass},
    {TickSection::entity_game_effects, game_effects_pass},
    {TickSection::projectile_twin_sync, projectile_twin_sync_pass},
    {TickSection::loose_ground, loose_ground_pass},
    {TickSection::worms, worms_pass},
    {TickSection::worms, convert_hook_pass},
    {TickSection::loose_cells, loose_cells_pass},
    {TickSection::torches, torches_pass},
    {TickSection::torches, world_rules_pass},
    {TickSection::torches, move_animations_pass},
    {TickSection::creature_ai, creature_ai_pass},
    {TickSection::special_creatures, ghosts_pass},
    {TickSection::special_creatures, fish_pass},
    {TickSection::special_creatures, limb_bosses_pass},
    {TickSection::physics_creatures, physics_creatures_pass},
    {TickSection::physics_creatures, area_damage_pass},
    {TickSection::physics_creatures, gold_request_pass},
    {TickSection::scripts, poll_keys_pass},
    {TickSection::scripts, world_scripts_pass},
    {TickSection::host_passes, entity_host_passes_pass},
    {TickSection::host_passes, biome_pass},
    {TickSection::host_passes, sprite_respawns_pass},
    {TickSection::game_effects, effects_over_time_pass},
    {TickSection::game_effects, material_damage_pass},
    {TickSection::game_effects, particle_emitters_pass},
    {TickSection::game_effects, projectile_lifetimes_pass},
    {TickSection::kills, deferred_kills_pass},
    {TickSection::energy_shields, energy_shields_pass},
    {TickSection::explosion_flares, explosion_flares_pass},
    {TickSection::fog_sources, fog_sources_pass},
    {TickSection::projectile_retypes, projectile_retypes_pass},
    {TickSection::materials, electricity_pass},
    {TickSection::materials, test_spawn_hooks_pass},
    {TickSection::materials, spawned_projectiles_pass},
    {TickSection::materials, script_shots_pass},
    {TickSection::materials, deferred_set_ups_pass},
    {TickSection::materials, test_hooks_pass},
    {TickSection::materials, picked_up_items_pass},
    {TickSection::materials, held_slots_pass},
    {TickSection::inventory_hud, inventory_pass},
    {TickSection::inventory_hud, flask_actions_pass},
    {TickSection::inventory_hud, flask_suction_pass},
    {TickSection::inventory_hud, polymorph_attack_pass},
    {TickSection::inventory_hud, player_cast_pass},
    {TickSection::inventory_hud, damage_events_pass},
    {TickSection::inventory_hud, deaths_pass},
    {TickSection::inventory_hud, bodies_hp_messages_pass},
};

}  // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new section without a name. "projectile twin sync" is also the name projectile_twin_sync_pass
// gives its own stage, so change both together.
const char* label(TickSection section) {
    switch (section) {
    case TickSection::game_logic: return "game logic (other)";
    case TickSection::portals_test_hooks: return "logic: portals, test hooks";
    case TickSection::stains: return "logic: stains, ingestion, statuses";
    case TickSection::hp_effects: return "logic: effects on hp";
    case TickSection::entity_game_effects: return "logic: game effects of the entities";
    case TickSection::projectile_twin_sync: return "projectile twin sync";
    case TickSection::loose_ground: return "loose ground";
    case TickSection::worms: return "worms";
    case TickSection::loose_cells: return "loose ground: cut regions";
    case TickSection::torches: return "torches, world rules, move animations";
    case TickSection::creature_ai: return "creature AI + path finding";
    case TickSection::special_creatures: return "ghosts, fish, limb bosses";
    case TickSection::physics_creatures: return "physics creatures";
    case TickSection::scripts: return "scripts + runtime update";
    case TickSection::host_passes: return "host passes: children, audio, biome, polymorph";
    case TickSection::game_effects: return "game effects";
    case TickSection::kills: return "kills, shields, flares, fog holes, electricity";
    case TickSection::energy_shields: return "energy shields";
    case TickSection::explosion_flares: return "explosion flares";
    case TickSection::fog_sources: return "fog sources";
    case TickSection::projectile_retypes: return "projectile retypes";
    case TickSection::materials: return "materials, electricity, statuses";
    case TickSection::inventory_hud: return "inventory + HUD state";
    }
    // Reached only by a value that matches no case; the result is never null.
    return "";
}

// The span views a constant table with static lifetime, so it stays valid for the whole run.
std::span<const TickPass> tick_passes() { return kTickPasses; }

// One stage is made per pass, not per section, so stages_[i] always belongs to passes_[i]. Passes
// of one section get separate stages with the same label, as the two "worms" rows do.
TickRunner::TickRunner(std::span<const TickPass> passes) : passes_(passes) {
    stages_.reserve(passes_.size());
    for (const TickPass& p : passes_) stages_.emplace_back(label(p.section));
}

// Calls every pass on every run; whether there is anything to do is left to the checks inside the
// pass. The profiler here times the passes, while tick.profiler is what a pass uses for sections
// of its own, as projectile_twin_sync_pass does.
void TickRunner::run(TickContext& tick, FrameProfiler& profiler) {
    for (size_t i = 0; i < passes_.size(); ++i) {
        stages_[i].enter(profiler);
        passes_[i].run(tick);
    }
}

}  // namespace kr

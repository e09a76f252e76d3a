#include "core/tick/tick_passes.h"

namespace kr {

namespace {

constexpr TickPass kTickPasses[] = {
    {"game logic (other)", entity_frame_pass},
    {"game logic (other)", region_step_pass},
    {"logic: portals, test hooks", test_switches_pass},
    {"projectile twin sync", projectile_twin_sync_pass},
    {"loose ground", loose_ground_pass},
    {"physics creatures", area_damage_pass},
    {"scripts + runtime update", poll_keys_pass},
    {"scripts + runtime update", world_scripts_pass},
    {"host passes: children, audio, biome, polymorph", entity_host_passes_pass},
    {"host passes: children, audio, biome, polymorph", biome_pass},
    {"host passes: children, audio, biome, polymorph", sprite_respawns_pass},
    {"game effects", material_damage_pass},
    {"game effects", particle_emitters_pass},
    {"game effects", projectile_lifetimes_pass},
    {"kills, shields, flares, fog holes, electricity", deferred_kills_pass},
    {"energy shields", energy_shields_pass},
    {"explosion flares", explosion_flares_pass},
    {"fog sources", fog_sources_pass},
    {"projectile retypes", projectile_retypes_pass},
    {"materials, electricity, statuses", world_rules_pass},
    {"materials, electricity, statuses", electricity_pass},
    {"materials, electricity, statuses", test_spawn_hooks_pass},
    {"materials, electricity, statuses", spawned_projectiles_pass},
    {"materials, electricity, statuses", script_shots_pass},
    {"materials, electricity, statuses", deferred_set_ups_pass},
    {"materials, electricity, statuses", test_hooks_pass},
    {"inventory + HUD state", player_cast_pass},
    {"inventory + HUD state", flask_suction_pass},
};

}  // namespace

std::span<const TickPass> tick_passes() { return kTickPasses; }

TickRunner::TickRunner(std::span<const TickPass> passes) : passes_(passes) {
    stages_.reserve(passes_.size());
    for (const TickPass& p : passes_) stages_.emplace_back(p.label);
}

void TickRunner::run(TickContext& tick, FrameProfiler& profiler) {
    for (size_t i = 0; i < passes_.size(); ++i) {
        stages_[i].enter(profiler);
        passes_[i].run(tick);
    }
}

}  // namespace kr

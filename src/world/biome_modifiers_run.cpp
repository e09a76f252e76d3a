// One run of the game's biome modifier script per world seed.
#include <cstdio>

#include "entities/lua_api_families.h"
#include "lua/api_registry.h"
#include "lua/game_script_calls.h"
#include "lua/lua_host.h"
#include "lua/lua_literal.h"
#include "lua/seed_state.h"
#include "world/biome_modifiers.h"
#include "world/world_api_tables.h"
#include "world/world_switches.h"

namespace kr {

namespace {

// Reads the table without locking, since its caller already holds the mutex, which one thread must
// not lock twice.
void print_modifier_log() {
    for (const auto& [path, e] : biome_modifier_table().entries) {
        auto d = e.values.find("mModifierUIDescription");
        std::printf("biome modifier %s: %s (%zu material, %zu vegetation, %zu values%s)\n", path.c_str(),
                    d == e.values.end() ? "-" : d->second.c_str(), e.material_settings.size(),
                    e.vegetation_settings.size(), e.values.size(), e.has_modifiers ? ", modifiers" : "");
    }
    std::fflush(stdout);
}

}  // namespace

void run_biome_modifiers(const Wak& archive, uint32_t seed) {
    std::lock_guard<std::mutex> guard(biome_modifier_lock());
    BiomeModifiers& table = biome_modifier_table();
    if (table.built && table.seed == seed) return;
    table.entries.clear();
    // The seed is marked as done before the script runs, so a failing script or the
    // no_biome_modifiers switch leaves a table that is kept for this seed and not built again on
    // the next call.
    table.built = true;
    table.seed = seed;
    const WorldSwitches& switches = world_switches();
    if (switches.no_biome_modifiers) return;

    SeedState seed_state;
    seed_state.world_seed = int32_t(seed);
    LuaHost host(archive, &seed_state);
    bind_entity_families(host, LuaHostKind::BiomeModifier);
    bind_api(host, LuaHostKind::BiomeModifier, ApiFamily::Biome, biome_api());
    bind_api(host, LuaHostKind::BiomeModifier, ApiFamily::BiomeModifier, biome_modifier_api());
    std::string error;
    // A failure is reported but not fatal: entries written before the error stay, and the forced
    // modifier below is still tried.
    if (!run_game_file(host, "data/scripts/biome_modifiers.lua", &error) ||
        !call_game_function(host, "init_biome_modifiers", {}, &error))
        std::fprintf(stderr, "biome modifiers: %s\n", error.c_str());

    const std::string& force = switches.force_mod;
    // The text splits at its first colon, so "a.xml:FOO" runs apply_modifier_from_data("a.xml",
    // get_modifier("FOO")). It uses the same host, after the game's script, so that the functions
    // loaded there can be called; without a colon nothing is forced.
    const size_t colon = force.find(':');
    if (colon != std::string::npos) {
        const std::string chunk = "apply_modifier_from_data(" + lua_string_literal(force.substr(0, colon)) +
                                  ", get_modifier(" + lua_string_literal(force.substr(colon + 1)) + "))";
        std::string force_error;
        if (!run_game_string(host, chunk, "forcemod", &force_error))
            std::fprintf(stderr, "KR_FORCEMOD: %s\n", force_error.c_str());
    }
    if (switches.mod_log) print_modifier_log();
}

}  // namespace kr

/*
 * Brings up the saved state that mods can build on, then the mods themselves. The flag file and
 * the save profile are read and the bones files published before start_mods runs the init scripts,
 * and the finished host ends up in e.mods.host.
 */
#include "core/startup/startup_mods.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/glue/image_loader_hooks.h"
#include "core/loop/engine_state.h"
#include "core/startup/core_switches.h"
#include "core/startup/startup_profile.h"
#include "core/startup/startup_steps.h"
#include "entities/lua_api_families.h"
#include "lua/api_registry.h"
#include "platform/game_folder.h"
#include "platform/program_folder.h"
#include "platform/save_folders.h"
#include "world/world_api_tables.h"

namespace kr {

namespace {

void print_mods(const std::vector<std::string>& mods) {
    if (mods.empty()) return;
    std::printf("mods:");
    for (const std::string& m : mods) std::printf(" %s", m.c_str());
    std::printf("%c", '\n');
}

}  // namespace

std::unique_ptr<ModHost> start_mods(const Wak& wak, int32_t world_seed, const std::filesystem::path& game_folder,
                                    const std::filesystem::path& save_folder) {
    install_image_loaders(wak, world_seed);
    auto mods = std::make_unique<ModHost>(wak, world_seed);
    // An empty save folder must stay an empty path: joined with the file name it would become a
    // relative path, looked up in the working directory.
    const std::filesystem::path config = save_folder.empty() ? std::filesystem::path() : save_folder / "mod_config.xml";
    print_mods(mods->collect_enabled_mods(game_folder, config));
    // Both bindings come before run_mod_init, so that the init scripts can already call these
    // functions.
    bind_entity_families(mods->lua(), LuaHostKind::Mod);
    bind_api(mods->lua(), LuaHostKind::Mod, ApiFamily::Biome, biome_api());
    run_mod_init(*mods);
    return mods;
}

void start_profile_and_mods(Engine& e) {
    // 2. The program's own flag file.
    read_persistent_flag_file(program_folder());
    // 3. The game's save profile, unless everything counts as unlocked.
    const std::filesystem::path save_folder = game_save_folder();
    // When this is skipped the profile keeps its initial contents, and the death count that
    // read_game_profile sets for the scripts is not set here.
    if (!core_switches().all_unlocked && !save_folder.empty()) e.mods.profile = read_game_profile(save_folder);
    publish_bones_files(e.mods.profile);
    // 4. The mods and their init scripts.
    e.mods.host = start_mods(*e.wak, int32_t(e.options.world_seed), game_folder(e.wak_path), save_folder);
}

}  // namespace kr

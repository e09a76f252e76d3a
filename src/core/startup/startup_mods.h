#pragma once
// Start-up step 4: the mod host, the enabled mods and their init scripts.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "lua/mod_host.h"

namespace kr {

class Wak;

// Installs the archive's image loaders for the scripts, creates the mod host,
// collects the enabled mods (from <save folder>/mod_config.xml unless the
// save folder is empty or a switch decides), prints "mods: ..." when there
// are any, binds the Biome functions and runs the init scripts.
std::unique_ptr<ModHost> start_mods(const Wak& wak, int32_t world_seed, const std::filesystem::path& game_folder,
                                    const std::filesystem::path& save_folder);

}  // namespace kr

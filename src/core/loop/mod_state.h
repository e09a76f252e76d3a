#pragma once
// The game's and the mods' scripts: the mod host that runs their init scripts
// and callbacks, what the save profile said at start-up, and whether the
// first tick's world callbacks have run.
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "lua/mod_host.h"

namespace kr {

// What start-up reads from the game's save folder.
struct GameProfile {
    std::set<int> orbs;                              // orbs found, into the entity world's orb set
    int deaths = 0;                                  // deaths in the session statistics
    std::vector<std::filesystem::path> bones_files;  // the bones list the apparitions read
};

struct ModState {
    GameProfile profile;
    std::unique_ptr<ModHost> host;
    bool world_initialized = false;  // OnWorldInitialized (and OnPlayerSpawned) have run
};

}  // namespace kr

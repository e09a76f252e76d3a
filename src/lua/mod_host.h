#pragma once
// The engine's main script host: the game's data/scripts/init.lua and the
// settings and init scripts of every enabled mod run in it, and the engine
// calls their callbacks (OnModInit, OnWorldPreUpdate, ...) through it.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lua/lua_host.h"
#include "lua/lval.h"
#include "lua/seed_state.h"

namespace kr {

class Wak;

class ModHost {
public:
    ModHost(const Wak& archive, int world_seed);
    ModHost(const ModHost&) = delete;
    ModHost& operator=(const ModHost&) = delete;

    // The enabled mods in run order: KR_NOMODS gives none; KR_MODS, when set,
    // names them (comma list, empty pieces skipped) and the config is not
    // read; else the Mod elements of the config with enabled exactly "1".
    // A name that is not one folder name is ignored with a line on standard
    // error; a mod without game_folder/mods/<name>/init.lua is skipped
    // silently. A config that is not well-formed XML prints one line and
    // gives no mods. Also publishes the list to ModIsEnabled and friends.
    const std::vector<std::string>& collect_enabled_mods(const std::filesystem::path& game_folder,
                                                         const std::filesystem::path& mod_config);
    // Runs one script in the named environment; a failure prints
    // "mod init: <path>: <error>" on standard error.
    void run_mod_file(const std::string& env_name, const std::string& path);

    LuaHost& lua() { return *host; }

    const Wak* archive;
    SeedState seed;
    std::unique_ptr<LuaHost> host;
    std::vector<std::string> enabled_mods;
    // "<environment>|<callback>" of every callback failure already printed.
    std::vector<std::string> reported_errors;
};

// Whether game_folder/mods/<name>/init.lua is a regular file on disk.
bool mod_init_exists(const std::filesystem::path& game_folder, const std::string& mod_name);
// A mod name is one folder name: not empty, not "." or "..", no separator,
// drive colon or NUL.
bool is_mod_folder_name(const std::string& name);

// The start-up run: the game's init.lua, then per mod its settings (with
// ModSettingsUpdate(0)), the settings commit and its init.lua, then
// OnModPreInit, OnModInit and OnModPostInit everywhere.
void run_mod_init(ModHost& mods);

// Calls the callback in "init:game" (when include_game) and in every
// enabled mod's "init:<mod>", in order. An environment without the function
// is skipped; any other failure prints "<env> <callback>: <error>" on
// standard error once per environment and callback.
void call_mod_callbacks(ModHost& mods, const std::string& callback, const std::vector<LVal>& args, bool include_game);

}  // namespace kr

/*
 * Chooses the mods to run and drives their scripts through one LuaHost. collect_enabled_mods has
 * to come before run_mod_init, which walks enabled_mods in order and then fires the start-up
 * callbacks through call_mod_callbacks. The host's env and current_mod are shared state: env
 * selects the environment for the next script or call, and the mod name taken from it decides
 * between the mod route and run_game_script. Code that switches env puts the old value back
 * afterwards. Script failures are printed and the run carries on with the next script.
 */
#include "lua/mod_host.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "data/wak.h"
#include "data/xml.h"
#include "lua/lua_switches.h"
#include "lua/mod_files.h"
#include "lua/mod_sandbox.h"
#include "lua/mod_settings.h"

namespace kr {

namespace {

// Adds a named mod when its name is one folder name and its init.lua is on disk.
void add_mod(std::vector<std::string>& mods, const std::filesystem::path& game_folder, const std::string& name) {
    if (!is_mod_folder_name(name)) {
        std::fprintf(stderr, "mods: ignored \"%s\"\n", name.c_str());
        return;
    }
    if (mod_init_exists(game_folder, name)) mods.push_back(name);
}

// Splits at commas without trimming, so a space stays part of the name. For "a,,b" the pieces are
// "a", an empty one that is skipped, and "b"; the last piece has no comma after it and ends the
// loop. A name listed twice is added twice.
void add_listed_mods(std::vector<std::string>& mods, const std::filesystem::path& game_folder,
                     const std::string& list) {
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        const std::string piece = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!piece.empty()) add_mod(mods, game_folder, piece);
        if (comma == std::string::npos) return;
        start = comma + 1;
    }
}

// Looks only at direct children of the root element, and their document order becomes the run
// order. An empty path or a file that cannot be opened adds nothing and prints nothing.
void add_configured_mods(std::vector<std::string>& mods, const std::filesystem::path& game_folder,
                         const std::filesystem::path& config) {
    if (config.empty()) return;
    std::ifstream in(config, std::ios::binary);
    if (!in) return;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unique_ptr<XmlElement> root;
    try {
        root = parse_xml(text);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mod config %s: %s\n", config.string().c_str(), e.what());
        return;
    }
    for (const auto& child : root->children) {
        // A missing enabled attribute counts as "0"; texts such as "true" or "01" leave the mod
        // out too.
        if (child->name != "Mod" || child->attr("enabled", "0") != "1") continue;
        const std::string name = child->attr("name", "");
        if (!name.empty()) add_mod(mods, game_folder, name);
    }
}

// Calls a function of the current environment when it has one: a mod's under
// the budget, the game's once a mod's text can run there. A missing function
// is no failure.
ModCallResult call_if_defined(LuaHost& host, const std::string& name, const std::vector<LVal>& args) {
    if (!host.has_function(name)) return {};
    const std::string mod = mod_of_env_name(host.env);
    if (!mod.empty()) return call_mod_callback(host, mod, name, args);
    return run_game_script(host, "callback " + name,
                           [&](std::string* error) { return host.call_function(name, args, error); });
}

}  // namespace

// The host is given the address of the seed member, so world_seed is filled in first. The member
// is declared before host and so is destroyed after it, which keeps that address valid for the
// host's whole life.
ModHost::ModHost(const Wak& wak, int world_seed) : archive(&wak) {
    seed.world_seed = world_seed;
    host = std::make_unique<LuaHost>(wak, &seed);
}

bool is_mod_folder_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The explicit length 4 keeps the NUL in the set; built from the bare literal, the string
    // would end before it.
    return name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

bool mod_init_exists(const std::filesystem::path& game_folder, const std::string& mod_name) {
    std::error_code ec;
    // The error_code overload answers false where the other one would throw, for example on a
    // folder that cannot be read.
    return std::filesystem::is_regular_file(game_folder / "mods" / mod_name / "init.lua", ec);
}

const std::vector<std::string>& ModHost::collect_enabled_mods(const std::filesystem::path& game_folder,
                                                              const std::filesystem::path& mod_config) {
    enabled_mods.clear();
    const LuaSwitches& switches = lua_switches();
    if (switches.no_mods) return enabled_mods;
    // A list that is set wins even when it names nothing, so an empty one gives no mods and does
    // not fall back to the config.
    if (switches.mods)
        add_listed_mods(enabled_mods, game_folder, *switches.mods);
    else
        add_configured_mods(enabled_mods, game_folder, mod_config);
    set_active_mod_list(enabled_mods);
    return enabled_mods;
}

// Switches only env; current_mod stays as the caller left it, which is why run_mod_init sets it
// before a mod's init.lua.
void ModHost::run_mod_file(const std::string& env_name, const std::string& path) {
    const std::string saved = host->env;
    host->env = env_name;
    const std::string mod = mod_of_env_name(env_name);
    const auto run = [this, &path](std::string* error) { return host->run_file(path, error); };
    const ModCallResult result = mod.empty() ? run_game_script(*host, "script " + path, run)
                                             : run_mod_budgeted(*host, mod, "script " + path, run);
    if (!result.ok) std::fprintf(stderr, "mod init: %s: %s\n", path.c_str(), result.error.c_str());
    host->env = saved;
}

void run_mod_init(ModHost& mods) {
    LuaHost& host = *mods.host;
    mods.run_mod_file("init:game", "data/scripts/init.lua");
    for (const std::string& m : mods.enabled_mods) {
        const std::string settings = "mods/" + m + "/settings.lua";
        if (mods.archive->exists(settings)) {
            mods.run_mod_file("settings:" + m, settings);
            const std::string saved = host.env;
            // run_mod_file has already put the old env back, so the settings environment is
            // selected again to find the ModSettingsUpdate that settings.lua defined there.
            host.env = "settings:" + m;
            host.current_mod = m;
            const ModCallResult result = call_if_defined(host, "ModSettingsUpdate", {LVal::number(0)});
            if (!result.ok) std::fprintf(stderr, "mod settings %s: %s\n", m.c_str(), result.error.c_str());
            host.env = saved;
        }
        // Comes after the settings script and its update call but before init.lua, and also runs
        // for a mod without a settings.lua.
        mod_settings().commit_next();
        host.current_mod = m;
        mods.run_mod_file("init:" + m, "mods/" + m + "/init.lua");
    }
    host.current_mod.clear();
    // Each callback makes a full pass before the next one starts: with mods a and b, both have
    // finished OnModPreInit before OnModInit runs anywhere.
    for (const char* callback : {"OnModPreInit", "OnModInit", "OnModPostInit"})
        call_mod_callbacks(mods, callback, {}, true);
}

void call_mod_callbacks(ModHost& mods, const std::string& callback, const std::vector<LVal>& args, bool include_game) {
    LuaHost& host = *mods.host;
    std::vector<std::string> envs;
    if (include_game) envs.push_back("init:game");
    for (const std::string& m : mods.enabled_mods) envs.push_back("init:" + m);
    const std::string saved_env = host.env, saved_mod = host.current_mod;
    for (const std::string& e : envs) {
        host.env = e;
        // Drops the five characters of "init:", so "init:a" gives "a" and the game's own
        // environment gives "game".
        host.current_mod = e.substr(5);
        const ModCallResult result = call_if_defined(host, callback, args);
        if (result.ok) continue;
        // The key leaves out the error text, so a callback that fails on every call prints only
        // its first message, even if later ones differ. It is still called each time.
        const std::string key = e + "|" + callback;
        if (std::find(mods.reported_errors.begin(), mods.reported_errors.end(), key) != mods.reported_errors.end())
            continue;
        mods.reported_errors.push_back(key);
        if (result.ran_too_long)
            std::fprintf(stderr, "%s\n", result.error.c_str());
        else
            std::fprintf(stderr, "%s %s: %s\n", e.c_str(), callback.c_str(), result.error.c_str());
    }
    host.env = saved_env;
    host.current_mod = saved_mod;
}

}  // namespace kr

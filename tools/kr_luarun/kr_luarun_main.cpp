// kr_luarun <game folder | data.wak> <script path> [--kind KIND] [--env NAME]
//           [--seed N] [--call FUNCTION [NUMBER...]]
// KIND: mod, entity, gun, chunk (default), area, biome-modifier, biome-map.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/wak.h"
#include "entities/lua_api_families.h"
#include "lua/api_registry.h"
#include "lua/lua_host.h"
#include "spells/gun_api_table.h"
#include "world/world_api_tables.h"

namespace {

// Runs one Lua script from a game archive on a host of the chosen kind and prints what the host
// recorded while it ran. The options are parsed in full before the archive is opened, so a bad
// command line costs nothing. The API families are then bound for the kind, the script runs, and
// the function named by --call runs last on the same host.
const std::map<std::string, kr::LuaHostKind> kKinds = {
    {"mod", kr::LuaHostKind::Mod},
    {"entity", kr::LuaHostKind::EntityRuntime},
    {"gun", kr::LuaHostKind::Gun},
    {"chunk", kr::LuaHostKind::ChunkSpawn},
    {"area", kr::LuaHostKind::AreaBuild},
    {"biome-modifier", kr::LuaHostKind::BiomeModifier},
    {"biome-map", kr::LuaHostKind::BiomeMapScript},
};

// Every family the engine binds on its host of the kind, from the same
// tables: the entity families (with the game's on the entity runtime's
// host), the game family the mod host gets once the world exists, and the
// biome, biome-modifier and gun families where the kind has them.
void bind_families_of_kind(kr::LuaHost& host, kr::LuaHostKind kind) {
    kr::bind_entity_families(host, kind);
    if (kind == kr::LuaHostKind::Mod) kr::bind_game_family(host, kind);
    if (kr::host_kind_binds(kind, kr::ApiFamily::Biome)) kr::bind_api(host, kind, kr::ApiFamily::Biome, kr::biome_api());
    if (kr::host_kind_binds(kind, kr::ApiFamily::BiomeModifier))
        kr::bind_api(host, kind, kr::ApiFamily::BiomeModifier, kr::biome_modifier_api());
    if (kr::host_kind_binds(kind, kr::ApiFamily::Gun)) kr::bind_api(host, kind, kr::ApiFamily::Gun, kr::gun_api());
}

int usage() {
    std::fprintf(stderr,
                 "usage: kr_luarun <game folder | data.wak> <script path> [--kind KIND] [--env NAME] [--seed N]"
                 " [--call FUNCTION [NUMBER...]]\n");
    return 2;
}

// Returns 0 when the script and any call succeed, 1 when either fails and 2 for a bad command
// line.
int run(int argc, char** argv) {
    if (argc < 3) return usage();
    std::filesystem::path archive = argv[1];
    // An archive path leads two levels up to the game folder, so demo/data/data.wak gives demo;
    // any other path is taken as the folder itself.
    std::filesystem::path folder = archive;
    if (archive.extension() == ".wak")
        folder = archive.parent_path().parent_path();
    else
        archive = folder / "data" / "data.wak";
    const std::string script = argv[2];
    kr::LuaHostKind kind = kr::LuaHostKind::ChunkSpawn;
    std::string env;
    int32_t seed_value = 0;
    std::string call;
    std::vector<kr::LVal> call_args;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        // Each option is matched only when an argument follows it, so a trailing --kind falls
        // through to the usage text.
        if (a == "--kind" && i + 1 < argc) {
            auto it = kKinds.find(argv[++i]);
            if (it == kKinds.end()) return usage();
            kind = it->second;
        } else if (a == "--env" && i + 1 < argc) {
            env = argv[++i];
        } else if (a == "--seed" && i + 1 < argc) {
            // Read as 64 bits and then narrowed, so 4294967295 becomes -1; text that is no number
            // gives 0.
            seed_value = int32_t(std::strtoll(argv[++i], nullptr, 10));
        } else if (a == "--call" && i + 1 < argc) {
            call = argv[++i];
            // Numbers run up to the next argument starting with two dashes: --call f 1 -2 --seed 5
            // passes 1 and -2.
            while (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0)
                call_args.push_back(kr::LVal::number(std::atof(argv[++i])));
        } else {
            return usage();
        }
    }
    kr::Wak wak(archive);
    wak.set_loose_root(folder);
    // Declared before the host, which holds its address, so it is destroyed after the host.
    kr::SeedState seed{seed_value, 0};
    kr::LuaHost host(wak, &seed);
    host.game_folder = folder.string();
    bind_families_of_kind(host, kind);
    host.env = env;
    std::string error;
    bool ok = host.run_file(script, &error);
    // A failed script skips the call, so error keeps the script's own message.
    if (ok && !call.empty()) ok = host.call_function(call, call_args, &error);
    std::printf("result: %s%s%s\n", ok ? "ok" : "error", ok ? "" : ": ", ok ? "" : error.c_str());
    // The records are printed after a failure too, which shows how far the script got.
    for (const std::string& line : host.print_log) std::printf("print: %s\n", line.c_str());
    for (const kr::SpawnRecord& r : host.spawns)
        std::printf("spawn: kind %d id %d at %g %g: %s %s %s\n", r.kind, r.id, r.x, r.y, r.file.c_str(),
                    r.file2.c_str(), r.file3.c_str());
    for (const auto& [name, count] : host.stub_calls) std::printf("stub call: %s x%d\n", name.c_str(), count);
    std::printf("unimplemented: %zu\n", host.unimplemented_api_names().size());
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fatal: %s\n", e.what());
        return 1;
    }
}

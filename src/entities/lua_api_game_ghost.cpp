// Game family: SpawnApparition, the ghost of an earlier player carrying an
// item from one of the bones files. Per key a chance is rolled first; after a
// successful roll the next calls answer 2, 3 (with the ghost), then 0.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <lua.hpp>

#include "data/wak.h"
#include "entities/bones_files.h"
#include "entities/entity_api_tables.h"
#include "entities/host_runtime.h"
#include "lua/api_args.h"
#include "lua/lua_host.h"
#include "lua/magic_numbers.h"

namespace kr {

namespace {

const char* const kGhostFile = "data/entities/animals/apparition/playerghost.xml";
const char* const kBonesArchivePrefix = "??SAV/persistent/bones_new/";
constexpr int kDefaultMinBones = 7;
constexpr int kDefaultChance = 20;

// Process-wide from the first call: the keys' states and the generator, seeded
// from the platform's nondeterministic source. Main thread only.
struct Apparitions {
    std::map<int, int> states;
    std::mt19937 rng;
};

Apparitions& apparitions() {
    static Apparitions a{{}, std::mt19937(std::random_device{}())};
    return a;
}

int magic_int_or(const LuaHost& host, const char* name, int def) {
    const std::string text = magic_number(*host.wak, name);
    return text.empty() ? def : std::atoi(text.c_str());
}

int apparition_min_bones(const LuaHost& host) {
    return magic_int_or(host, "APPARITION_MIN_BONES_REQUIRED", kDefaultMinBones);
}

// A uniform integer in [lo, hi] by multiply-and-reject over 32-bit draws.
uint32_t apparition_random_int(uint32_t lo, uint32_t hi) {
    std::mt19937& rng = apparitions().rng;
    const uint32_t range = hi - lo + 1;
    if (range == 0) return lo + uint32_t(rng());
    uint64_t p = uint64_t(range) * uint32_t(rng());
    if (uint32_t(p) < range) {
        const uint32_t t = (0u - range) % range;
        while (uint32_t(p) < t) p = uint64_t(range) * uint32_t(rng());
    }
    return lo + uint32_t(p >> 32);
}

bool too_few_bones(const LuaHost& host) { return int64_t(bones_files().size()) < int64_t(apparition_min_bones(host)); }

// The item of a ghost: one bones file, stored in the archive's overrides under
// a name outside the data and mods folders, loaded at (x, y). 0 when refused.
int load_bones_item(EntityRuntime& world, const std::string& path, double x, double y) {
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!world.wak || !read_bones_file(path, bytes, reason)) {
        report_refused_bones_file(path, world.wak ? reason : "no archive");
        return 0;
    }
    const std::string name = kBonesArchivePrefix + std::filesystem::path(path).filename().string();
    const_cast<Wak*>(world.wak)->set_override(name, std::move(bytes));
    const int item = world.load_entity(name, x, y);
    if (item == 0) report_refused_bones_file(path, "no entity");
    return item;
}

int spawn_player_ghost(LuaHost* host, lua_State* L, bool check_bones) {
    EntityRuntime* world = runtime_of(host);
    if (!world) return 0;
    if (check_bones && too_few_bones(*host)) return 0;
    const double x = lua_number_arg_or(L, 1, 0), y = lua_number_arg_or(L, 2, 0);
    const int ghost = world->load_entity(kGhostFile, x, y);
    if (ghost == 0) return 0;
    const std::vector<std::string>& bones = bones_files();
    if (bones.empty()) return ghost;
    const size_t pick = bones.size() == 1 ? 0 : apparition_random_int(0, uint32_t(bones.size() - 1));
    const int item = load_bones_item(*world, bones[pick], x, y);
    if (item == 0) return ghost;
    for (int id : world->get_components(item, "AbilityComponent", "", true)) {
        ComponentRecord& ability = world->components.at(id);
        ability.fields["stat_times_player_has_shot"] = "0";
        ability.fields["stat_times_player_has_edited"] = "0";
    }
    world->pick_up_item(item, ghost);
    return ghost;
}

int push_state(lua_State* L, int state, int ghost) {
    lua_pushinteger(L, state);
    lua_pushinteger(L, ghost);
    return 2;
}

int api_SpawnApparition(LuaHost* host, lua_State* L) {
    Apparitions& a = apparitions();
    if (lua_gettop(L) >= 4 && lua_toboolean(L, 4)) return push_state(L, 3, spawn_player_ghost(host, L, false));
    int& state = a.states[lua_int_arg_or(L, 3, 0)];
    switch (state) {
    case 0: {
        if (too_few_bones(*host)) return push_state(L, 0, 0);
        const int chance = magic_int_or(*host, "BIOME_APPARITION_CHANCE", kDefaultChance);
        if (apparition_random_int(1, uint32_t(std::max(1, chance))) != 1) return push_state(L, 0, 0);
        state = 2;
        return push_state(L, 1, 0);
    }
    case 1:
    case 2: {
        const int answer = state;
        ++state;
        return push_state(L, answer, 0);
    }
    case 3: {
        const int ghost = spawn_player_ghost(host, L, true);
        state = 4;
        return push_state(L, 3, ghost);
    }
    default: return push_state(L, 0, 0);
    }
}

constexpr ApiBinding kBindings[] = {
    {"SpawnApparition", api_SpawnApparition},
};

}  // namespace

std::span<const ApiBinding> game_ghost_api() { return kBindings; }

}  // namespace kr

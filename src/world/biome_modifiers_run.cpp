// One run of the game's biome modifier script per world seed.
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>

#include "lua/lua_host.h"
#include "lua/lval.h"
#include "lua/seed_state.h"
#include "lua/shared_state.h"
#include "world/biome_modifiers.h"

namespace kr {

namespace {

int api_StatsGlobalGetValue(LuaHost*, lua_State* L) {
    std::string key = lua_type(L, 1) == LUA_TBOOLEAN ? (lua_toboolean(L, 1) ? "1" : "0") : lua_to_std_string(L, 1);
    const std::string value = key == "death_count" ? std::to_string(death_count()) : "0";
    lua_pushstring(L, value.c_str());
    return 1;
}

// A Lua string literal holding the text exactly, whatever bytes it has.
std::string lua_quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 32 || c >= 127) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03u", unsigned(c));
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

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
    table.built = true;
    table.seed = seed;
    if (std::getenv("KR_NO_BIOME_MODIFIERS")) return;

    SeedState seed_state;
    seed_state.world_seed = int32_t(seed);
    LuaHost host(archive, &seed_state);
    register_biome_api(host);
    host.register_function("StatsGlobalGetValue", api_StatsGlobalGetValue);
    std::string error;
    if (!host.run_file("data/scripts/biome_modifiers.lua", &error) ||
        !host.call_function("init_biome_modifiers", {}, &error))
        std::fprintf(stderr, "biome modifiers: %s\n", error.c_str());

    if (const char* force = std::getenv("KR_FORCEMOD")) {
        const std::string text = force;
        const size_t colon = text.find(':');
        if (colon != std::string::npos) {
            const std::string chunk = "apply_modifier_from_data(" + lua_quoted(text.substr(0, colon)) +
                                      ", get_modifier(" + lua_quoted(text.substr(colon + 1)) + "))";
            std::string force_error;
            if (!host.run_string(chunk, "forcemod", &force_error))
                std::fprintf(stderr, "KR_FORCEMOD: %s\n", force_error.c_str());
        }
    }
    if (std::getenv("KR_MODLOG")) print_modifier_log();
}

}  // namespace kr

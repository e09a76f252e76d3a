// Game family: spell cards dropped into the world and hidden stashes of items.
// The two card functions compose a short Lua text and run it in the calling
// host, so the spell is chosen and its card made by the same script-visible
// functions the game's own scripts use. The text holds numbers only.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include <lua.hpp>

#include "entities/entity_api_tables.h"
#include "gpu/entity_table.h"
#include "lua/api_args.h"
#include "lua/entity_world.h"
#include "lua/lua_host.h"
#include "lua/seed_state.h"

namespace kr {

namespace {

// A stash holds no more cards than the entity table has slots: beyond them none could show.
constexpr int kMaxStashCards = int(kEntitySlots);

// The decimal text of the value truncated toward zero to a 32-bit int.
std::string int_form(double v) { return std::to_string(trunc_to_i32(v)); }

// "%f": six digits after the decimal point.
std::string position_form(double v) {
    char text[400];
    std::snprintf(text, sizeof text, "%f", v);
    return text;
}

void run_composed(LuaHost* host, const std::string& text, const char* chunk) {
    std::string error;
    host->run_string(text, chunk, &error);  // a failed card is not passed on
}

int api_SpawnActionItem(LuaHost* host, lua_State* L) {
    if (!host->world) return 0;
    const double x = lua_number_arg_or(L, 1, 0), y = lua_number_arg_or(L, 2, 0);
    if (!std::isfinite(x) || !std::isfinite(y)) return 0;
    const int level = lua_int_arg_or(L, 3, 0);
    run_composed(host,
                 "local a = GetRandomAction(" + int_form(x) + "," + int_form(y) + "," + std::to_string(level) +
                     ",0) if a and a ~= '' then CreateItemActionEntity(a," + position_form(x) + "," + position_form(y) +
                     ") end",
                 "SpawnActionItem");
    return 0;
}

int api_SpawnStash(LuaHost* host, lua_State* L) {
    IEntityWorld* world = host->world;
    if (!world) {
        lua_pushnumber(L, 0);
        return 1;
    }
    const double x = lua_number_arg_or(L, 1, 0), y = lua_number_arg_or(L, 2, 0);
    const int stash = world->create_entity("");
    world->set_transform(stash, x, y, 0, 1, 1);
    const int level = lua_int_arg_or(L, 3, 0);
    int count = lua_int_arg_or(L, 4, 0);
    if (count > kMaxStashCards) {
        std::fprintf(stderr, "SpawnStash: %d cards asked for, %d made%c", count, kMaxStashCards, '\n');
        count = kMaxStashCards;
    }
    if (std::isfinite(x) && std::isfinite(y)) {
        const std::string tail = "," + int_form(y) + "," + std::to_string(level) + ",";
        const std::string card = ") if a and a ~= '' then local c = CreateItemActionEntity(a," + position_form(x) +
                                 "," + position_form(y) + ") if c then EntityAddChild(" + std::to_string(stash) +
                                 ", c) EntitySetComponentsWithTagEnabled(c, 'enabled_in_world', false) end end";
        const int64_t first_x = trunc_to_i32(x);
        for (int i = 0; i < count; ++i)
            run_composed(host,
                         "local a = GetRandomAction(" + std::to_string(first_x + i) + tail + std::to_string(i) + card,
                         "SpawnStash");
    }
    lua_pushnumber(L, stash);
    return 1;
}

int api_LoadEntityToStash(LuaHost* host, lua_State* L) {
    IEntityWorld* world = host->world;
    if (!world) return 0;
    const int stash = lua_int_arg_or(L, 2, 0);
    double x = 0, y = 0, rotation = 0, scale_x = 1, scale_y = 1;
    if (!world->get_transform(stash, x, y, rotation, scale_x, scale_y)) x = y = 0;
    const int id = world->load_entity(lua_string_arg_or(L, 1, ""), x, y);
    if (id == 0) return 0;
    world->add_child(stash, id);
    for (int component : world->get_components(id, "", "enabled_in_world", true))
        world->set_component_enabled(component, false);
    return 0;
}

constexpr ApiBinding kBindings[] = {
    {"SpawnActionItem", api_SpawnActionItem},
    {"SpawnStash", api_SpawnStash},
    {"LoadEntityToStash", api_LoadEntityToStash},
};

}  // namespace

std::span<const ApiBinding> game_stash_api() { return kBindings; }

}  // namespace kr

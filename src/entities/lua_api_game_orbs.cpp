// Game family: the orbs found this run and in all runs, items in and out of
// inventories, the uses of spell cards, and the ends of the run.
#include <cstdlib>
#include <string>

#include <lua.hpp>

#include "entities/entity_api_tables.h"
#include "entities/host_runtime.h"
#include "entities/item_uses.h"
#include "lua/api_args.h"
#include "lua/lua_host.h"
#include "lua/magic_numbers.h"

namespace kr {

namespace {

// Total answered when NUM_ORBS_TOTAL reads as empty text. Text that is not empty goes through atoi
// instead, so "12" gives 12 and text that does not start with a number gives 0, not 10.
constexpr int kDefaultOrbsTotal = 10;

// Pushes the count as a Lua number and returns 1, the number of results, so a binding can return
// this call directly.
int push_count(lua_State* L, size_t count) {
    lua_pushnumber(L, double(count));
    return 1;
}

// Without an entity world the answer is 0, so a script cannot tell that case from a run with no
// orbs.
int api_GameGetOrbCountThisRun(LuaHost* host, lua_State* L) {
    EntityRuntime* w = runtime_of(host);
    return push_count(L, w ? w->orbs_this_run.size() : 0);
}

int api_GameGetOrbCountAllTime(LuaHost* host, lua_State* L) {
    EntityRuntime* w = runtime_of(host);
    return push_count(L, w ? w->orbs_all_time.size() : 0);
}

// A missing orb id is looked up as 0. The set's count becomes a Lua boolean, and without a world
// the && stops before the argument is read and gives false.
int api_GameGetOrbCollectedThisRun(LuaHost* host, lua_State* L) {
    EntityRuntime* w = runtime_of(host);
    lua_pushboolean(L, w && w->orbs_this_run.count(lua_int_arg_or(L, 1, 0)));
    return 1;
}

int api_GameGetOrbCollectedAllTime(LuaHost* host, lua_State* L) {
    EntityRuntime* w = runtime_of(host);
    lua_pushboolean(L, w && w->orbs_all_time.count(lua_int_arg_or(L, 1, 0)));
    return 1;
}

// Empties the set of this run only. The all-time set stays as it is, so the two counts may differ
// afterwards.
int api_GameClearOrbsFoundThisRun(LuaHost* host, lua_State*) {
    if (EntityRuntime* w = runtime_of(host)) w->orbs_this_run.clear();
    return 0;
}

// Works without an entity world, since the total comes from the host's wak, but host->wak must be
// set because it is dereferenced unchecked. The text is looked up again at each call.
int api_GameGetOrbCountTotal(LuaHost* host, lua_State* L) {
    const std::string text = magic_number(*host->wak, "NUM_ORBS_TOTAL");
    lua_pushnumber(L, text.empty() ? kDefaultOrbsTotal : std::atoi(text.c_str()));
    return 1;
}

// Answers the entity id kept in the world's player field, or 0 without a world.
int api_GameGetPlayerStatsEntity(LuaHost* host, lua_State* L) {
    EntityRuntime* w = runtime_of(host);
    lua_pushnumber(L, w ? w->player : 0);
    return 1;
}

int api_GameTriggerGameOver(LuaHost* host, lua_State*) {
    call_hook(host, &EntityHostHooks::trigger_game_over);
    return 0;
}

// Common path of both endings: 1 comes from GameOnCompleted, 2 from GameDoEnding2. The number goes
// to the hook unchanged and the script gets no result.
int show_ending(LuaHost* host, int which) {
    call_hook(host, &EntityHostHooks::show_ending, which);
    return 0;
}

int api_GameOnCompleted(LuaHost* host, lua_State*) { return show_ending(host, 1); }
int api_GameDoEnding2(LuaHost* host, lua_State*) { return show_ending(host, 2); }

// Passes its argument on as the item itself, while the container variant next to it hands over the
// entity below which cards are regenerated.
int api_GameRegenItemAction(LuaHost* host, lua_State* L) {
    if (EntityRuntime* w = runtime_of(host)) regen_item_uses(*w, lua_int_arg_or(L, 1, 0));
    return 0;
}

int api_GameRegenItemActionsInContainer(LuaHost* host, lua_State* L) {
    if (EntityRuntime* w = runtime_of(host)) regen_card_uses_below(*w, lua_int_arg_or(L, 1, 0));
    return 0;
}

// The hook takes precedence and gets both ids. Without it the item entity is killed directly and
// the holder plays no part.
int api_GameKillInventoryItem(LuaHost* host, lua_State* L) {
    EntityRuntime* w = runtime_of(host);
    if (!w) return 0;
    const int holder = lua_int_arg_or(L, 1, 0), item = lua_int_arg_or(L, 2, 0);
    if (w->hooks.kill_inventory_item)
        w->hooks.kill_inventory_item(holder, item);
    else
        w->kill_entity(item);
    return 0;
}

// The third argument is read only on the hook path and counts as true when missing. Mind the
// order: the hook takes picker then item, the world's own method takes item then picker.
int api_GamePickUpInventoryItem(LuaHost* host, lua_State* L) {
    EntityRuntime* w = runtime_of(host);
    if (!w) return 0;
    const int picker = lua_int_arg_or(L, 1, 0), item = lua_int_arg_or(L, 2, 0);
    if (w->hooks.pick_up_item)
        w->hooks.pick_up_item(picker, item, lua_bool_arg_or(L, 3, true));
    else
        w->pick_up_item(item, picker);
    return 0;
}

int api_GameGetAllInventoryItems(LuaHost* host, lua_State* L) {
    EntityRuntime* w = runtime_of(host);
    // Nil, not an empty list, is the answer when there is no world or no hook, so a script has to
    // test the result before walking it.
    if (!w || !w->hooks.inventory_items) {
        lua_pushnil(L);
        return 1;
    }
    push_int_list(L, w->hooks.inventory_items(lua_int_arg_or(L, 1, 0)));
    return 1;
}

// One hook serves three bindings, told apart by mode: 0 for GameDropAllItems, 1 for
// GameDropPlayerInventoryItems, 2 for GameDestroyInventoryItems. A new mode must also be known to
// whoever sets the hook.
int drop_items(LuaHost* host, lua_State* L, int mode) {
    call_hook(host, &EntityHostHooks::drop_inventory_items, lua_int_arg_or(L, 1, 0), mode);
    return 0;
}

int api_GameDropAllItems(LuaHost* host, lua_State* L) { return drop_items(host, L, 0); }
int api_GameDropPlayerInventoryItems(LuaHost* host, lua_State* L) { return drop_items(host, L, 1); }
int api_GameDestroyInventoryItems(LuaHost* host, lua_State* L) { return drop_items(host, L, 2); }

int api_GameIsInventoryOpen(LuaHost* host, lua_State* L) {
    lua_pushboolean(L, hook_answer_or(host, &EntityHostHooks::is_inventory_open, false));
    return 1;
}

constexpr ApiBinding kBindings[] = {
    {"GameGetOrbCountThisRun", api_GameGetOrbCountThisRun},
    {"GameGetOrbCountAllTime", api_GameGetOrbCountAllTime},
    {"GameGetOrbCollectedThisRun", api_GameGetOrbCollectedThisRun},
    {"GameGetOrbCollectedAllTime", api_GameGetOrbCollectedAllTime},
    {"GameClearOrbsFoundThisRun", api_GameClearOrbsFoundThisRun},
    {"GameGetOrbCountTotal", api_GameGetOrbCountTotal},
    {"GameGetPlayerStatsEntity", api_GameGetPlayerStatsEntity},
    {"GameTriggerGameOver", api_GameTriggerGameOver},
    {"GameOnCompleted", api_GameOnCompleted},
    {"GameDoEnding2", api_GameDoEnding2},
    {"GameRegenItemAction", api_GameRegenItemAction},
    {"GameRegenItemActionsInContainer", api_GameRegenItemActionsInContainer},
    {"GameKillInventoryItem", api_GameKillInventoryItem},
    {"GamePickUpInventoryItem", api_GamePickUpInventoryItem},
    {"GameGetAllInventoryItems", api_GameGetAllInventoryItems},
    {"GameDropAllItems", api_GameDropAllItems},
    {"GameDropPlayerInventoryItems", api_GameDropPlayerInventoryItems},
    {"GameDestroyInventoryItems", api_GameDestroyInventoryItems},
    {"GameIsInventoryOpen", api_GameIsInventoryOpen},
};

}  // namespace

// The span points into a constant array with static storage, so it stays valid for the whole
// process.
std::span<const ApiBinding> game_orbs_api() { return kBindings; }

}  // namespace kr

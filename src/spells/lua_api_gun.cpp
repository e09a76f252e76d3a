// The gun family: the callbacks through which gun.lua builds the shot tree of
// the running fire and reports what the cast did.
#include <lua.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "entities/entity_runtime.h"
#include "lua/api_args.h"
#include "lua/lua_host.h"
#include "lua/seed_state.h"
#include "spells/gun_api_table.h"
#include "spells/gun_runtime.h"

namespace kr {

namespace {

int32_t int_arg(lua_State* L, int index) { return trunc_to_i32(lua_number_arg_or(L, index, 0.0)); }

// Opens a payload shot behind a new trigger of the innermost open projectile entry.
void begin_trigger(GunRuntime& gun, int32_t kind, int32_t frames) {
    if (gun.projectile_stack.empty()) return;
    const GunRuntime::OpenProjectile& open = gun.projectile_stack.back();
    ShotProjectile& entry = open.shot->projectiles[open.index];
    entry.triggers.push_back({kind, frames, std::make_unique<Shot>()});
    gun.payload_stack.push_back(entry.triggers.back().payload.get());
}

int api_BeginProjectile(LuaHost* host, lua_State* L) {
    GunRuntime& gun = *host->gun;
    if (gun.payload_stack.empty()) return 0;
    Shot* shot = gun.payload_stack.back();
    shot->projectiles.push_back({lua_string_arg_or(L, 1, ""), "", {}});
    gun.projectile_stack.push_back({shot, shot->projectiles.size() - 1});
    return 0;
}

int api_EndProjectile(LuaHost* host, lua_State*) {
    if (!host->gun->projectile_stack.empty()) host->gun->projectile_stack.pop_back();
    return 0;
}

int api_BeginTriggerTimer(LuaHost* host, lua_State* L) {
    begin_trigger(*host->gun, 1, int_arg(L, 1));
    return 0;
}

int api_BeginTriggerHitWorld(LuaHost* host, lua_State*) {
    begin_trigger(*host->gun, 2, 0);
    return 0;
}

int api_BeginTriggerDeath(LuaHost* host, lua_State*) {
    begin_trigger(*host->gun, 3, 0);
    return 0;
}

int api_EndTrigger(LuaHost* host, lua_State*) {
    if (host->gun->payload_stack.size() > 1) host->gun->payload_stack.pop_back();
    return 0;
}

// Stores a cast-state value under the name; a value of the other kind registered before goes.
// Appending, the name follows every name in both maps, so it goes at the end of its map.
template <class Value, class Other>
void store(std::map<std::string, Value>& into, Other& other, const std::string& name, Value value, bool appending) {
    if (appending) {
        into.emplace_hint(into.end(), name, std::move(value));
        return;
    }
    into.insert_or_assign(name, std::move(value));
    if (!other.empty()) other.erase(name);
}

// The values of the cast state, positionally in the order of the field names. They are stored in
// name order, equal names in list order so that the later one wins; into a shot that holds no
// values yet, with no name listed twice, each value is appended.
int api_RegisterGunAction(LuaHost* host, lua_State* L) {
    GunRuntime& gun = *host->gun;
    if (gun.payload_stack.empty()) return 0;
    Shot& shot = *gun.payload_stack.back();
    const std::vector<std::string>& names = gun.field_names();
    const int count = std::min(lua_gettop(L), int(names.size()));
    const bool appending = gun.field_names_distinct() && shot.numbers.empty() && shot.texts.empty();
    for (size_t field : gun.field_order()) {
        const int i = int(field) + 1;
        if (i > count) continue;
        const std::string& name = names[field];
        switch (lua_type(L, i)) {
        case LUA_TBOOLEAN: store(shot.numbers, shot.texts, name, lua_toboolean(L, i) ? 1.0 : 0.0, appending); break;
        case LUA_TNUMBER: store(shot.numbers, shot.texts, name, double(lua_tonumber(L, i)), appending); break;
        case LUA_TSTRING: store(shot.texts, shot.numbers, name, lua_string_arg_or(L, i, ""), appending); break;
        default: break;
        }
    }
    return 0;
}

int api_RegisterGunShotEffects(LuaHost* host, lua_State* L) {
    if (ShotResult* r = host->gun->current_result) r->recoil = lua_number_arg_or(L, 1, 0.0);
    return 0;
}

int api_StartReload(LuaHost* host, lua_State* L) {
    if (ShotResult* r = host->gun->current_result) r->reload_frames = std::max(int_arg(L, 1), 1);
    return 0;
}

int api_OnActionPlayed(LuaHost* host, lua_State* L) {
    if (ShotResult* r = host->gun->current_result) r->played_actions.push_back(lua_string_arg_or(L, 1, ""));
    return 0;
}

int api_KrActionEvaluated(LuaHost* host, lua_State* L) {
    if (ShotResult* r = host->gun->current_result) r->evaluated_actions.push_back(lua_string_arg_or(L, 1, ""));
    return 0;
}

int api_OnNotEnoughManaForAction(LuaHost* host, lua_State*) {
    if (ShotResult* r = host->gun->current_result) r->not_enough_mana = true;
    return 0;
}

// Writes the card's uses into its items' field text, without a change
// notification; the field-value index is kept in step.
int api_ActionUsesRemainingChanged(LuaHost* host, lua_State* L) {
    GunRuntime& gun = *host->gun;
    EntityRuntime& world = gun.world();
    const int32_t uses = int_arg(L, 2);
    const std::string text = std::to_string(uses);
    for (int id : world.get_components(int_arg(L, 1), "ItemComponent", "", true)) {
        ComponentRecord* c = world.find_component(id);
        if (!c) continue;
        world.index_field_value(*c, -1, "uses_remaining");
        c->fields["uses_remaining"] = text;
        world.index_field_value(*c, +1, "uses_remaining");
    }
    if (uses == 0 && gun.current_result) gun.current_result->card_used_up = true;
    lua_pushboolean(L, 1);
    return 1;
}

// Calls the game's scripts make that this system has no use for.
int api_ignored(LuaHost*, lua_State*) { return 0; }

constexpr ApiBinding kGunApi[] = {
    {"BeginProjectile", api_BeginProjectile},
    {"EndProjectile", api_EndProjectile},
    {"BeginTriggerTimer", api_BeginTriggerTimer},
    {"BeginTriggerHitWorld", api_BeginTriggerHitWorld},
    {"BeginTriggerDeath", api_BeginTriggerDeath},
    {"EndTrigger", api_EndTrigger},
    {"RegisterGunAction", api_RegisterGunAction},
    {"RegisterGunShotEffects", api_RegisterGunShotEffects},
    {"StartReload", api_StartReload},
    {"OnActionPlayed", api_OnActionPlayed},
    {"KrActionEvaluated", api_KrActionEvaluated},
    {"OnNotEnoughManaForAction", api_OnNotEnoughManaForAction},
    {"ActionUsesRemainingChanged", api_ActionUsesRemainingChanged},
    {"RegisterGun", api_ignored},
    {"ActionUsed", api_ignored},
    {"LogAction", api_ignored},
    {"SetProjectileConfigs", api_ignored},
    {"Reflection_RegisterProjectile", api_ignored},
    {"RegisterProjectile", api_ignored},
    {"BaabInstruction", api_ignored},
};

}  // namespace

std::span<const ApiBinding> gun_api() { return kGunApi; }

}  // namespace kr

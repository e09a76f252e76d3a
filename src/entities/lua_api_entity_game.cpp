// The entity family's game functions: camera, frame number, game effects,
// sounds, on-screen messages, projectiles, texts, physics forces, the player
// test and a few value reads. They exist in every host; without an entity
// world each answers its default, and the few that need no world (texts, the
// potion colour, the physics scale, the global statistics) work everywhere.
#include <string>
#include <vector>

#include <lua.hpp>

#include "entities/entity_api_tables.h"
#include "entities/material_inventory.h"
#include "lua/api_args.h"
#include "lua/entity_world.h"
#include "lua/lua_host.h"
#include "lua/seed_state.h"
#include "lua/shared_state.h"

namespace kr {

namespace {

// Held as a double because Lua gets it as a number and the value is above the largest signed
// 32-bit integer, 2147483647.
constexpr double kPotionColour = 4282417344.0;  // 0xFF4080C0
constexpr double kPhysicsScale = 0.1;           // world units to physics units

double number_arg(lua_State* L, int index) { return lua_number_arg_or(L, index, 0); }
int id_arg(lua_State* L, int index) { return lua_int_arg_or(L, index, 0); }
std::string text_arg(lua_State* L, int index) { return lua_string_arg_or(L, index, ""); }

// Returns the count it pushed, so a body can end with "return push_zeros(L, n)" and report the
// right number of results.
int push_zeros(lua_State* L, int count) {
    for (int i = 0; i < count; ++i) lua_pushnumber(L, 0);
    return count;
}

int game_entity_play_sound(LuaHost* host, lua_State* L) {
    if (host->world) host->world->play_entity_sound(id_arg(L, 1), text_arg(L, 2));
    return 0;
}

// The numbers in arguments 3 and 4 are read in two ways, but a missing one becomes 0 in both.
int game_entity_play_sound_loop(LuaHost* host, lua_State* L) {
    if (host->world)
        host->world->play_entity_sound_loop(id_arg(L, 1), text_arg(L, 2), lua_tonumber(L, 3), number_arg(L, 4));
    return 0;
}

int game_get_camera_bounds(LuaHost* host, lua_State* L) {
    double x = 0, y = 0, w = 0, h = 0;
    // camera_bounds fills the four variables and reports whether it could. Without a world or
    // bounds the script still gets four numbers, all 0.
    if (!host->world || !host->world->camera_bounds(x, y, w, h)) return push_zeros(L, 4);
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    lua_pushnumber(L, w);
    lua_pushnumber(L, h);
    return 4;
}

int game_get_camera_pos(LuaHost* host, lua_State* L) {
    double x = 0, y = 0, w = 0, h = 0;
    if (!host->world || !host->world->camera_bounds(x, y, w, h)) return push_zeros(L, 2);
    // The position is the middle of the bounds, not their corner: with x = 100 and w = 400 it is
    // 300.
    lua_pushnumber(L, x + w * 0.5);
    lua_pushnumber(L, y + h * 0.5);
    return 2;
}

int game_get_frame_num(LuaHost* host, lua_State* L) {
    lua_pushnumber(L, host->world ? host->world->frame_number() : 0);
    return 1;
}

// Gives the first effect of the list, or 0 when the entity has none of that name or there is no
// world.
int game_get_game_effect(LuaHost* host, lua_State* L) {
    int first = 0;
    if (host->world) {
        const std::vector<int> effects = host->world->game_effects_of(id_arg(L, 1), text_arg(L, 2));
        if (!effects.empty()) first = effects.front();
    }
    lua_pushnumber(L, first);
    return 1;
}

int game_get_game_effect_count(LuaHost* host, lua_State* L) {
    // Uses the same lookup as game_get_game_effect, so a count of 0 goes together with a result of
    // 0 there.
    lua_pushnumber(L, host->world ? double(host->world->game_effects_of(id_arg(L, 1), text_arg(L, 2)).size()) : 0);
    return 1;
}

// Every call gives the same colour; neither the host nor the arguments are looked at.
int game_get_potion_color_uint(LuaHost*, lua_State* L) {
    lua_pushnumber(L, kPotionColour);
    return 1;
}

int game_get_velocity_comp_velocity(LuaHost* host, lua_State* L) {
    if (!host->world) return push_zeros(L, 2);
    // The first velocity component is used even if it is disabled. An entity without one reads as
    // standing still, 0 and 0.
    const std::vector<int> velocities = host->world->get_components(id_arg(L, 1), "VelocityComponent", "", true);
    if (velocities.empty()) return push_zeros(L, 2);
    for (const char* field : {"mVelocity.x", "mVelocity.y"}) {
        // Each field pushes one number, x before y. A value that is not a number counts as 0, so
        // the result count stays at two.
        const LVal v = host->world->get_component_value(velocities.front(), field, true);
        lua_pushnumber(L, v.type == 2 ? v.num_value : 0);
    }
    return 2;
}

int game_get_world_state_entity(LuaHost* host, lua_State* L) {
    lua_pushnumber(L, host->world ? host->world->world_state_entity() : 0);
    return 1;
}

int game_play_sound(LuaHost* host, lua_State* L) {
    // Both texts come before the position, and a position left out becomes 0, 0.
    if (host->world) host->world->play_sound(text_arg(L, 1), text_arg(L, 2), lua_tonumber(L, 3), lua_tonumber(L, 4));
    return 0;
}

int game_print(LuaHost* host, lua_State* L) {
    // Plain and important messages take the same path. The plain one passes an empty second text
    // and 0, the important one its own second text and 1.
    if (host->world) host->world->print_message(text_arg(L, 1), "", 0);
    return 0;
}

int game_print_important(LuaHost* host, lua_State* L) {
    if (host->world) host->world->print_message(text_arg(L, 1), text_arg(L, 2), 1);
    return 0;
}

int game_regen_item_actions_in_player(LuaHost* host, lua_State* L) {
    if (host->world) host->world->regen_item_actions(id_arg(L, 1));
    return 0;
}

int game_screenshake(LuaHost* host, lua_State* L) {
    // Missing arguments count as 0, so a call may leave out the trailing ones.
    if (host->world) host->world->screenshake(number_arg(L, 1), number_arg(L, 2), number_arg(L, 3));
    return 0;
}

int game_shoot_projectile(LuaHost* host, lua_State* L) {
    if (!host->world) return 0;
    // An omitted argument 7 means true. A nil that is passed explicitly still counts as an
    // argument and therefore means false.
    const bool send_message = lua_gettop(L) < 7 || lua_toboolean(L, 7) != 0;
    // The ids in arguments 1 and 6 arrive as Lua numbers and are cut to whole ones; the four
    // numbers between them are passed on with their fractions.
    host->world->shoot_projectile(trunc_to_i32(lua_tonumber(L, 1)), lua_tonumber(L, 2), lua_tonumber(L, 3),
                                  lua_tonumber(L, 4), lua_tonumber(L, 5), trunc_to_i32(lua_tonumber(L, 6)),
                                  send_message);
    return 0;
}

// A "$" key's translation; the text itself when it is no key or has none.
std::string translated_or_self(LuaHost& host, const std::string& text) {
    // The empty test has to come first, since the next test reads the first character. Text
    // without a leading '$' is returned without a lookup.
    if (text.empty() || text[0] != '$') return text;
    const std::string& translated = host.translate(text);
    return translated.empty() ? text : translated;
}

// Replaces every "$<digit>" of the text by the argument, going on after each
// inserted text so that the insertion is not searched again.
void replace_placeholder(std::string& text, int digit, const std::string& argument) {
    // The placeholder is two characters and the closing zero, which is why the replacement below
    // removes exactly 2. One digit is all it holds, so digit must be 0 to 9.
    const char placeholder[3] = {'$', char('0' + digit), 0};
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + argument.size()))
        text.replace(at, 2, argument);
}

// The main text is translated before its placeholders are filled, since they may stand in the
// translation and not in the key. With "$0 of $1" and the arguments "3" and "10" the result is "3
// of 10".
int game_text_get(LuaHost* host, lua_State* L) {
    std::string text = translated_or_self(*host, text_arg(L, 1));
    // Digit i takes argument i + 2, so "$0" is argument 2 and "$9" argument 11. Arguments are
    // translated as well when they are keys. A missing one is the empty text, which removes its
    // placeholder.
    for (int i = 0; i <= 9; ++i) replace_placeholder(text, i, translated_or_self(*host, text_arg(L, i + 2)));
    lua_pushstring(L, text.c_str());
    return 1;
}

int game_vec_to_physics_vec(LuaHost*, lua_State* L) {
    // A distance of 50 world units becomes 5 physics units; both parts use the same factor.
    lua_pushnumber(L, number_arg(L, 1) * kPhysicsScale);
    lua_pushnumber(L, number_arg(L, 2) * kPhysicsScale);
    return 2;
}

// Gives two results, the component and then the entity of the effect. A component of 0 is turned
// into nil so that a script can test it directly, while the entity stays a number, 0 if none was
// set.
int get_game_effect_load_to(LuaHost* host, lua_State* L) {
    int effect_entity = 0, component = 0;
    if (host->world)
        component =
            host->world->load_game_effect(id_arg(L, 1), text_arg(L, 2), lua_toboolean(L, 3) != 0, &effect_entity);
    if (component == 0)
        lua_pushnil(L);
    else
        lua_pushnumber(L, component);
    lua_pushnumber(L, effect_entity);
    return 2;
}

// A linear search for an exact match; a material without tags gives false.
bool brief_has_tag(const LuaHost::MaterialBrief& brief, const std::string& tag) {
    for (const std::string& t : brief.tags)
        if (t == tag) return true;
    return false;
}

// The index of the largest amount of the entity's first material inventory;
// the first of equal amounts wins, and with the skip flag no material tagged
// "box2d" can.
int main_material_of(LuaHost& host, int entity, bool skip_box2d) {
    // The caller must have checked host.world and host.material_index, since both are used here
    // without a test. Disabled inventories count, and an entity without one gives 0.
    const std::vector<int> inventories = host.world->get_components(entity, "MaterialInventoryComponent", "", true);
    if (inventories.empty()) return 0;
    // The host may have no material_briefs function. The list is then empty, no tag can be found
    // and the skip flag has no effect.
    const std::vector<LuaHost::MaterialBrief> briefs =
        host.material_briefs ? host.material_briefs() : std::vector<LuaHost::MaterialBrief>{};
    int best = 0;
    double best_amount = 0;
    for (const MaterialCount& entry : read_material_counts(*host.world, inventories.front())) {
        const int index = host.material_index(entry.material);
        // Unknown materials and index 0 are passed over. The amount must be strictly larger, so
        // the first of two equal ones stays and amounts of 0 or below cannot win.
        if (index <= 0 || !(entry.amount > best_amount)) continue;
        // The skip comes before best_amount is changed, so a skipped material does not hide
        // smaller ones. With amounts 30, 80 (tagged) and 50, the 80 is passed over and 50 then
        // beats 30. An index beyond the briefs counts as untagged.
        if (skip_box2d && size_t(index) < briefs.size() && brief_has_tag(briefs[size_t(index)], "box2d")) continue;
        best = index;
        best_amount = entry.amount;
    }
    return best;
}

int get_material_inventory_main_material(LuaHost* host, lua_State* L) {
    // Tagged materials are skipped unless the script passes a second argument that is false or
    // nil.
    const bool skip_box2d = lua_gettop(L) < 2 || lua_toboolean(L, 2) != 0;
    // Checks both things main_material_of depends on; if either is missing the answer is material
    // 0.
    lua_pushinteger(L, host->world && host->material_index ? main_material_of(*host, id_arg(L, 1), skip_box2d) : 0);
    return 1;
}

// The world supplies the id of the component being updated; together with the entity below it
// tells a script what it runs for.
int get_updated_component_id(LuaHost* host, lua_State* L) {
    lua_pushnumber(L, host->world ? host->world->updated_component_id() : 0);
    return 1;
}

int get_updated_entity_id(LuaHost* host, lua_State* L) {
    lua_pushnumber(L, host->world ? host->world->updated_entity_id() : 0);
    return 1;
}

int is_player(LuaHost* host, lua_State* L) {
    // Being the player is decided by the "player_unit" tag alone, so any entity that carries it
    // counts.
    lua_pushboolean(L, host->world && host->world->has_tag(id_arg(L, 1), "player_unit"));
    return 1;
}

int load_game_effect_entity_to(LuaHost* host, lua_State* L) {
    // Unlike get_game_effect_load_to this gives just the id of the loaded child, and 0 without a
    // world.
    lua_pushnumber(L, host->world ? host->world->load_entity_as_child(id_arg(L, 1), text_arg(L, 2)) : 0);
    return 1;
}

int physics_apply_force(LuaHost* host, lua_State* L) {
    // A force part that is left out counts as 0.
    if (host->world) host->world->apply_force(id_arg(L, 1), number_arg(L, 2), number_arg(L, 3));
    return 0;
}

// Calls the function once per body in the box, each call protected: a body
// whose call fails is passed over, and a returned force that is not zero
// pushes the body's entity.
int physics_apply_force_on_area(LuaHost* host, lua_State* L) {
    // Anything but a function in argument 1 ends the call without an effect. The box is taken from
    // arguments 3 to 6; argument 2 is not read.
    if (!host->world || lua_type(L, 1) != LUA_TFUNCTION) return 0;
    // The bodies are gathered in a local list before the first callback runs, so the loop does not
    // depend on what the callbacks change in the world.
    const std::vector<IEntityWorld::BodyInfo> bodies =
        host->world->bodies_in_box(number_arg(L, 3), number_arg(L, 4), number_arg(L, 5), number_arg(L, 6));
    for (const IEntityWorld::BodyInfo& body : bodies) {
        // lua_pcall removes the function it calls, so a fresh copy is pushed for each body and the
        // original stays at index 1.
        lua_pushvalue(L, 1);
        // The callback gets seven values in this order; their number must match the 7 given to
        // lua_pcall below.
        for (double v : {double(body.entity), body.mass, body.x, body.y, body.vx, body.vy, body.angular_velocity})
            lua_pushnumber(L, v);
        // Five results are requested, and Lua fills missing ones with nil. A failed call leaves
        // one error value instead, which is popped so that the stack does not grow from body to
        // body.
        if (lua_pcall(L, 7, 5, 0) != 0) {
            lua_pop(L, 1);
            continue;
        }
        // The five results lie at -5 to -1, so the force is the third and fourth of them. They
        // have to be read before the pop, and a missing or nil one counts as 0.
        const double fx = number_arg(L, -3), fy = number_arg(L, -2);
        lua_pop(L, 5);
        if (fx != 0 || fy != 0) host->world->push_entity_bodies(body.entity, fx, fy);
    }
    return 0;
}

int physics_body2_init_from_components(LuaHost* host, lua_State* L) {
    // Argument 1 names the entity whose bodies are rebuilt; without a world nothing happens.
    if (host->world) host->world->rebuild_physics_bodies(id_arg(L, 1));
    return 0;
}

// The four numbers describe the box, and a missing one counts as 0.
int physics_remove_joints(LuaHost* host, lua_State* L) {
    if (host->world)
        host->world->remove_joints_in_box(number_arg(L, 1), number_arg(L, 2), number_arg(L, 3), number_arg(L, 4));
    return 0;
}

// Answers with a text, not a number. "death_count" is the one key with a real value; other keys,
// and a key that is no string, give "0".
int stats_global_get_value(LuaHost*, lua_State* L) {
    // lua_tolstring gives null when the argument is neither a string nor a number, so key must be
    // tested before a std::string is built from it.
    const char* key = lua_tolstring(L, 1, nullptr);
    const std::string value =
        key && std::string(key) == "death_count" ? std::to_string(death_count()) : std::string("0");
    lua_pushstring(L, value.c_str());
    return 1;
}

// GameTextGet and GameTextGetTranslatedOrNot share one body, because a key without a translation
// already falls back to its own text there.
constexpr ApiBinding kEntityGame[] = {
    {"GameGetVelocityCompVelocity", game_get_velocity_comp_velocity},
    {"PhysicsApplyForceOnArea", physics_apply_force_on_area},
    {"PhysicsBody2InitFromComponents", physics_body2_init_from_components},
    {"IsPlayer", is_player},
    {"GameGetPotionColorUint", game_get_potion_color_uint},
    {"GetMaterialInventoryMainMaterial", get_material_inventory_main_material},
    {"StatsGlobalGetValue", stats_global_get_value},
    {"PhysicsApplyForce", physics_apply_force},
    {"GameVecToPhysicsVec", game_vec_to_physics_vec},
    {"GetUpdatedEntityID", get_updated_entity_id},
    {"GetUpdatedComponentID", get_updated_component_id},
    {"GameGetFrameNum", game_get_frame_num},
    {"GameGetWorldStateEntity", game_get_world_state_entity},
    {"GameShootProjectile", game_shoot_projectile},
    {"GetGameEffectLoadTo", get_game_effect_load_to},
    {"LoadGameEffectEntityTo", load_game_effect_entity_to},
    {"GameGetGameEffect", game_get_game_effect},
    {"GamePrint", game_print},
    {"GamePlaySound", game_play_sound},
    {"PhysicsRemoveJoints", physics_remove_joints},
    {"GameScreenshake", game_screenshake},
    {"GameEntityPlaySound", game_entity_play_sound},
    {"GameEntityPlaySoundLoop", game_entity_play_sound_loop},
    {"GamePrintImportant", game_print_important},
    {"GameRegenItemActionsInPlayer", game_regen_item_actions_in_player},
    {"GameGetCameraBounds", game_get_camera_bounds},
    {"GameGetCameraPos", game_get_camera_pos},
    {"GameGetGameEffectCount", game_get_game_effect_count},
    {"GameTextGet", game_text_get},
    {"GameTextGetTranslatedOrNot", game_text_get},
};

}  // namespace

// The span refers to the constant table above and copies nothing.
std::span<const ApiBinding> entity_game_api() { return kEntityGame; }

}  // namespace kr

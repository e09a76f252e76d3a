// The game family's input functions: keys and mouse buttons as the player
// uses them, the mouse position in GUI units, invisibility, and the fixed
// answers for joysticks.
#include <lua.hpp>

#include "entities/entity_api_tables.h"
#include "entities/entity_runtime.h"
#include "entities/host_runtime.h"
#include "lua/api_args.h"
#include "lua/lua_host.h"
#include "lua/world_free_api.h"

namespace kr {

namespace {

// The mode handed unchanged to the state hooks, so these values must agree with what the engine
// side expects.
constexpr int kHeld = 0, kJustDown = 1, kJustUp = 2;

using StateHook = std::function<bool(int code, int mode)> EntityHostHooks::*;

// Asks the hook about the code in argument 1; false without a world or hook.
int input_query(LuaHost* host, lua_State* L, StateHook member, int mode) {
    auto* rt = runtime_of(host);
    // The order of the tests matters: the world must exist before its hooks are read, and calling
    // an empty std::function would throw.
    const bool answer = rt && rt->hooks.*member && (rt->hooks.*member)(lua_int_arg_or(L, 1, 0), mode);
    lua_pushboolean(L, answer);
    return 1;
}

// The mode is fixed at compile time, which gives every table entry its own function with the
// signature a binding needs.
template <int Mode>
int input_key_query(LuaHost* host, lua_State* L) {
    return input_query(host, L, &EntityHostHooks::key_state, Mode);
}

// The same scheme for mouse buttons; only the hook asked is different.
template <int Mode>
int input_mouse_button_query(LuaHost* host, lua_State* L) {
    return input_query(host, L, &EntityHostHooks::mouse_button_state, Mode);
}

// The hook fills both coordinates by reference. Without a world or the hook the script still gets
// two numbers, (0, 0).
int api_InputGetMousePosOnScreen(LuaHost* host, lua_State* L) {
    double x = 0, y = 0;
    if (auto* rt = runtime_of(host); rt && rt->hooks.mouse_screen_pos) rt->hooks.mouse_screen_pos(x, y);
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    return 2;
}

// True as soon as the entity has at least one game effect listed under INVISIBILITY; without a
// world the answer is false.
int api_IsInvisible(LuaHost* host, lua_State* L) {
    const int entity = lua_int_arg_or(L, 1, 0);
    lua_pushboolean(L, host->world && !host->world->game_effects_of(entity, "INVISIBILITY").empty());
    return 1;
}

}  // namespace

// The table is static because the returned span only refers to it; an automatic array would be
// gone after the return.
std::span<const ApiBinding> game_input_api() {
    static constexpr ApiBinding kBindings[] = {
        {"IsInvisible", api_IsInvisible},
        {"InputIsKeyDown", input_key_query<kHeld>},
        {"InputIsKeyJustDown", input_key_query<kJustDown>},
        {"InputIsKeyJustUp", input_key_query<kJustUp>},
        {"InputGetMousePosOnScreen", api_InputGetMousePosOnScreen},
        {"InputIsMouseButtonDown", input_mouse_button_query<kHeld>},
        {"InputIsMouseButtonJustDown", input_mouse_button_query<kJustDown>},
        {"InputIsMouseButtonJustUp", input_mouse_button_query<kJustUp>},
        {"InputIsJoystickButtonDown", lua_push_false},
        {"InputIsJoystickButtonJustDown", lua_push_false},
        {"InputIsJoystickConnected", lua_push_false},
        {"InputGetJoystickAnalogButton", api_push_zero},
        {"InputGetJoystickAnalogStick", lua_push_zero_pair},
    };
    return kBindings;
}

}  // namespace kr

// The game family's music, post-effect parameters, sprite animations and herd
// ids. Music goes through the engine's hooks; the rest writes into the entity
// world.
#include <lua.hpp>

#include "entities/entity_api_tables.h"
#include "entities/entity_runtime.h"
#include "entities/host_runtime.h"
#include "lua/api_args.h"
#include "lua/lua_host.h"

namespace kr {

namespace {

std::string string_arg(lua_State* L, int index) { return lua_string_arg_or(L, index, std::string()); }

// Only the event name has no meaningful default: the flag falls back to true and the two numbers
// to 0. Without a world or the hook the call does nothing.
int api_GameTriggerMusicEvent(LuaHost* host, lua_State* L) {
    if (EntityRuntime* rt = runtime_of(host); rt && rt->hooks.play_music_event)
        rt->hooks.play_music_event(string_arg(L, 1), lua_bool_arg_or(L, 2, true), lua_number_arg_or(L, 3, 0.0),
                                   lua_number_arg_or(L, 4, 0.0));
    return 0;
}

int api_GameTriggerMusicCue(LuaHost* host, lua_State* L) {
    if (EntityRuntime* rt = runtime_of(host); rt && rt->hooks.trigger_music_cue)
        rt->hooks.trigger_music_cue(string_arg(L, 1));
    return 0;
}

// When the script gives no number, 1.0 is passed to the hook.
int api_GameTriggerMusicFadeOutAndDequeueAll(LuaHost* host, lua_State* L) {
    if (EntityRuntime* rt = runtime_of(host); rt && rt->hooks.fade_out_music)
        rt->hooks.fade_out_music(lua_number_arg_or(L, 1, 1.0));
    return 0;
}

// Stores four floats under the name in argument 1, replacing all four of an earlier entry.
int api_GameSetPostFxParameter(LuaHost* host, lua_State* L) {
    if (EntityRuntime* rt = runtime_of(host)) {
        std::vector<float> values(4);
        // Index 0 reads argument 2 and index 3 reads argument 5. Missing numbers become 0, so a
        // script cannot change one component and keep the rest.
        for (int i = 0; i < 4; ++i) values[size_t(i)] = float(lua_number_arg_or(L, i + 2, 0.0));
        rt->post_fx_params.insert_or_assign(string_arg(L, 1), std::move(values));
    }
    return 0;
}

// Removes the entry altogether, which is not the same as setting it to four zeros. A name that was
// never set is ignored.
int api_GameUnsetPostFxParameter(LuaHost* host, lua_State* L) {
    if (EntityRuntime* rt = runtime_of(host)) rt->post_fx_params.erase(string_arg(L, 1));
    return 0;
}

// Texture parameters live in a map of their own, so the same name can hold a texture text and four
// numbers side by side, and unsetting one leaves the other.
int api_GameSetPostFxTextureParameter(LuaHost* host, lua_State* L) {
    if (EntityRuntime* rt = runtime_of(host)) rt->post_fx_textures.insert_or_assign(string_arg(L, 1), string_arg(L, 2));
    return 0;
}

int api_GameUnsetPostFxTextureParameter(LuaHost* host, lua_State* L) {
    if (EntityRuntime* rt = runtime_of(host)) rt->post_fx_textures.erase(string_arg(L, 1));
    return 0;
}

// The engine's animation hook when it has one; otherwise the animation name
// becomes the "rect_animation" of every enabled sprite of the entity.
int api_GamePlayAnimation(LuaHost* host, lua_State* L) {
    EntityRuntime* rt = runtime_of(host);
    if (!rt) return 0;
    const int entity = lua_int_arg_or(L, 1, 0);
    const std::string animation = string_arg(L, 2);
    // With the hook present the engine takes over completely and the sprite components are not
    // touched here. Arguments 3 to 5 are read only on this path; the fallback below has no use for
    // them.
    if (rt->hooks.play_animation) {
        rt->hooks.play_animation(entity, animation, lua_int_arg_or(L, 3, 0), string_arg(L, 4), lua_int_arg_or(L, 5, 0));
        return 0;
    }
    for (int sprite : rt->get_components(entity, "SpriteComponent", std::string(), false))
        rt->set_component_value(sprite, "rect_animation", LVal::string(std::string(animation)));
    return 0;
}

// The herd text is stored unchanged in every genome of the entity, disabled ones too.
int api_GenomeSetHerdId(LuaHost* host, lua_State* L) {
    // The world is checked before anything else because the loop below reaches through it
    // directly. An entity without a genome leaves the loop empty, and the script gets no result in
    // either case.
    if (!host->world) return 0;
    const int entity = lua_int_arg_or(L, 1, 0);
    const std::string herd = string_arg(L, 2);
    for (int genome : host->world->get_components(entity, "GenomeDataComponent", std::string(), true))
        host->world->set_component_value(genome, "herd_id", LVal::string(std::string(herd)));
    return 0;
}

}  // namespace

// Static for the same reason as any table behind a span: the caller keeps a view of it, not a
// copy.
std::span<const ApiBinding> game_media_api() {
    static constexpr ApiBinding kBindings[] = {
        {"GenomeSetHerdId", api_GenomeSetHerdId},
        {"GamePlayAnimation", api_GamePlayAnimation},
        {"GameTriggerMusicEvent", api_GameTriggerMusicEvent},
        {"GameTriggerMusicCue", api_GameTriggerMusicCue},
        {"GameTriggerMusicFadeOutAndDequeueAll", api_GameTriggerMusicFadeOutAndDequeueAll},
        {"GameSetPostFxParameter", api_GameSetPostFxParameter},
        {"GameUnsetPostFxParameter", api_GameUnsetPostFxParameter},
        {"GameSetPostFxTextureParameter", api_GameSetPostFxTextureParameter},
        {"GameUnsetPostFxTextureParameter", api_GameUnsetPostFxTextureParameter},
    };
    return kBindings;
}

}  // namespace kr
